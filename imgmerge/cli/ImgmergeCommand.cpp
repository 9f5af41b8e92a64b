// imgmerge: the image assembler's picks and merge button, for build pipelines.
#include "ImgmergeCommand.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TerminalServices.h"
#include "cli/CommandLine.h"
#include "imgmerge/HexToBin.h"
#include "imgmerge/ImageMerge.h"
#include "imgmerge/Log.h"

namespace {

const char kUsage[] =
    "usage: imgmerge [--iap HEX] [--user HEX] [--lib HEX] [--out NAME] [--bin-dir DIR]\n"
    "                [--overwrite yes|no|cancel|ask] [--debug]\n"
    "\n"
    "Converts each HEX file given to a BIN file beside it (upper-cased name,\n"
    "image laid out from address 0, zero-filled, length a multiple of 4), in the\n"
    "order IAP, User, Lib, and prints per slot its log lines and its info line.\n"
    "With --out, then ORs the slots' images at their addresses into NAME.bin\n"
    "(NAME itself when it ends in .bin) and prints a map of the flash image.\n"
    "\n"
    "  --iap, --user, --lib HEX   the HEX file of that slot\n"
    "  --out NAME                 merge into NAME.bin\n"
    "  --bin-dir DIR              write the BIN files into DIR instead\n"
    "  --overwrite ANSWER         when a BIN file exists already: yes (the default)\n"
    "                             replaces it, no keeps it, cancel stops; ask asks\n"
    "                             on the terminal, or cancels without one\n"
    "  --debug                    copy each log line to standard error\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Exit status: 0 every step succeeded, 1 a step failed, 2 bad usage.\n";

int Usage(const std::string &message)
{
  return UsageError("imgmerge", message);
}

const char *SlotName(SlotId id)
{
  switch (id) {
    case SlotId::Iap:
      return "IAP";
    case SlotId::User:
      return "User";
    case SlotId::Lib:
      return "Lib";
  }
  return "?";
}

bool ParseOverwrite(const std::string &text, OverwritePolicy &policy)
{
  if (text == "ask")
    policy = OverwritePolicy::Ask;
  else if (text == "yes")
    policy = OverwritePolicy::Yes;
  else if (text == "no")
    policy = OverwritePolicy::No;
  else if (text == "cancel")
    policy = OverwritePolicy::Cancel;
  else
    return false;
  return true;
}

std::string Hex32(uint32_t value)
{
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// One pick of the dialog: converts, prints the info line, keeps the result in the slot.
bool ConvertSlot(const ConverterEnvironment &environment, bool merge, SlotId id, const std::string &path,
                 ImageSlot &slot)
{
  // The dialog would create an empty file under a mistyped name; a pipeline
  // must not: the HEX file is opened here, once, and must exist.
  FileError opened;
  FilePtr source = environment.files.Open(path, OpenMode::ReadExisting, &opened);
  if (!source) {
    ErrorLine("imgmerge: " + path + ": " + opened.Text());
    return false;
  }
  std::string pathText = path;  // the converter upper-cases it
  const BinConversion conversion = ConvertHexToBin(environment, std::move(source), pathText);
  std::printf("%s: StartAddr=0x%x,BINFileSize=%d\n", SlotName(id), conversion.startAddress,
              static_cast<int>(conversion.binSize));
  slot = ImageSlot{conversion.binPath, conversion.startAddress, conversion.binSize};
  const std::string binPath = BinPathFor(path, PathStyle::Posix, environment.binFolder);
  const HexFailure &failure = conversion.hexFailure;
  switch (conversion.outcome) {
    case ConversionOutcome::Converted:
      break;
    case ConversionOutcome::KeptExisting:
      if (merge)
        ErrorLine("imgmerge: warning: kept the existing " + conversion.binPath + "; the merge uses it, not " + path);
      break;
    case ConversionOutcome::Cancelled:
      ErrorLine("imgmerge: " + binPath + ": exists already; conversion cancelled");
      break;
    case ConversionOutcome::InvalidHex:
      ErrorLine(path + ":" + std::to_string(failure.where.line) + ":" + std::to_string(failure.where.column) + ": " +
                HexErrorText(failure.error));
      break;
    case ConversionOutcome::BinFailed:
      ErrorLine(WithReason("imgmerge: " + binPath + ": cannot write the BIN file", conversion.fileError));
      break;
    case ConversionOutcome::SourceFailed:
    case ConversionOutcome::TooLarge:
      ErrorLine(WithReason("imgmerge: " + path + ": not converted (see the log above)", conversion.fileError));
      break;
  }
  std::fflush(stdout);
  return !conversion.binPath.empty();
}

// The flash image's layout: slots and gaps in address order, then the overlaps.
void PrintMap(const ImageSlots &slots, const std::string &outputPath)
{
  struct Range {
    uint32_t from, to;  // to is past the end
    const char *name;
  };
  std::vector<Range> ranges;
  uint32_t length = 0;
  for (SlotId id : {SlotId::Iap, SlotId::User, SlotId::Lib}) {
    const ImageSlot &slot = SlotOf(slots, id);
    length = std::max(length, slot.binSize);
    if (slot.binSize > slot.startAddress) ranges.push_back({slot.startAddress, slot.binSize, SlotName(id)});
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.from < b.from; });
  auto line = [](uint32_t from, uint32_t to, const std::string &what) {
    std::printf("  %s-%s %8u bytes  %s\n", Hex32(from).c_str(), Hex32(to - 1).c_str(), to - from, what.c_str());
  };
  std::printf("map of %s (%u bytes):\n", outputPath.c_str(), length);
  uint32_t covered = 0;
  for (const Range &range : ranges) {
    if (range.from > covered) line(covered, range.from, "gap");
    line(range.from, range.to, range.name);
    covered = std::max(covered, range.to);
  }
  if (covered < length) line(covered, length, "gap");
  for (size_t a = 0; a < ranges.size(); ++a)
    for (size_t b = a + 1; b < ranges.size(); ++b) {
      const uint32_t from = std::max(ranges[a].from, ranges[b].from);
      const uint32_t to = std::min(ranges[a].to, ranges[b].to);
      if (from < to)
        line(from, to, std::string("overlap: ") + ranges[a].name + " and " + ranges[b].name + " ORed together");
    }
}

int Merge(const MergeEnvironment &environment, const ImageSlots &slots)
{
  uint32_t mergedLength = 0;
  const MergeReport report = MergeImages(environment, slots, mergedLength);
  switch (report.outcome) {
    case MergeOutcome::Merged:
      PrintMap(slots, report.outputPath);
      return kExitOk;
    case MergeOutcome::WriteFailed:
      ErrorLine(WithReason("imgmerge: " + report.outputPath + ": cannot write", report.fileError));
      break;
    case MergeOutcome::NothingToMerge:
      ErrorLine("imgmerge: nothing to merge");
      break;
    case MergeOutcome::NoMemory:
      ErrorLine("imgmerge: out of memory");
      break;
    case MergeOutcome::SlotUnreadable: {
      const ImageSlot &slot = SlotOf(slots, report.slot);
      ErrorLine(WithReason("imgmerge: " + slot.binPath + ": cannot read " + std::to_string(slot.binSize) +
                               " bytes of the " + SlotName(report.slot) + " image",
                           report.fileError));
      break;
    }
    case MergeOutcome::Cancelled:
      ErrorLine("imgmerge: no output name");
      break;
    case MergeOutcome::CannotCreate:
      ErrorLine(WithReason("imgmerge: " + report.outputPath + ": cannot create", report.fileError));
      break;
  }
  return kExitFailed;
}

enum LongOnly { kIap = 256, kUser, kLib, kOut, kBinDir, kOverwrite, kDebug };

}  // namespace

int RunImgmerge(FileSystem &files, int argc, char **argv)
{
  std::string hexPaths[kSlotCount];
  bool given[kSlotCount] = {};
  std::string outName;
  std::string binFolder;
  bool merge = false;
  bool debug = false;
  // Replacing is what a build wants on its second run; asking stays an option.
  OverwritePolicy policy = OverwritePolicy::Yes;

  static const option kOptions[] = {
      {"iap", required_argument, nullptr, kIap},        {"user", required_argument, nullptr, kUser},
      {"lib", required_argument, nullptr, kLib},        {"out", required_argument, nullptr, kOut},
      {"bin-dir", required_argument, nullptr, kBinDir}, {"overwrite", required_argument, nullptr, kOverwrite},
      {"debug", no_argument, nullptr, kDebug},          {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},           {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 0;  // a fresh scan, for a caller that runs the command more than once
  for (int option; (option = getopt_long(argc, argv, ":hV", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'h':
        std::fputs(kUsage, stdout);
        return kExitOk;
      case 'V':
        std::printf("imgmerge %s\n", ZM740_KIT_VERSION);
        return kExitOk;
      case kIap:
      case kUser:
      case kLib: {
        const size_t index = static_cast<size_t>(option - kIap);
        if (!*optarg) return Usage(std::string("--") + kOptions[index].name + " needs a HEX file");
        hexPaths[index] = optarg;
        given[index] = true;
        break;
      }
      case kOut:
        if (!*optarg) return Usage("--out needs a name");
        outName = optarg;
        merge = true;
        break;
      case kBinDir:
        if (!*optarg) return Usage("--bin-dir needs a folder");
        binFolder = optarg;
        break;
      case kOverwrite:
        if (!ParseOverwrite(optarg, policy)) return Usage("--overwrite takes yes, no, cancel or ask");
        break;
      case kDebug:
        debug = true;
        break;
      case ':':
        return Usage(std::string(argv[optind - 1]) + " needs a value");
      default:
        return Usage("unknown option " +
                     (optopt ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1])));
    }
  }
  if (optind < argc) return Usage(std::string("unexpected argument ") + argv[optind]);
  if (!merge && !given[0] && !given[1] && !given[2]) return Usage("nothing to do");
  if (!binFolder.empty()) {
    struct stat info;
    const int error = ::stat(binFolder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (error != 0) {
      ErrorLine("imgmerge: " + binFolder + ": " + std::strerror(error));
      return kExitFailed;
    }
  }

  SystemClock clock;
  StderrDebugOutput debugOutput;
  StdoutLogWindow window;
  Log log(clock, debug ? &debugOutput : nullptr);
  log.SetWindow(&window);
  TerminalOverwriteQuestion overwrite(policy);
  const ConverterEnvironment converter{files, log, overwrite, PathStyle::Posix, binFolder};

  ImageSlots slots;
  bool converted = true;
  for (SlotId id : {SlotId::Iap, SlotId::User, SlotId::Lib}) {
    const size_t index = static_cast<size_t>(id);
    if (given[index] && !ConvertSlot(converter, merge, id, hexPaths[index], SlotOf(slots, id))) converted = false;
  }
  if (!converted) {
    if (merge) ErrorLine("imgmerge: not merging: a conversion failed");
    return kExitFailed;
  }
  if (!merge) return kExitOk;

  FixedSaveName saveName(outName);
  return Merge(MergeEnvironment{files, log, saveName, true}, slots);
}
