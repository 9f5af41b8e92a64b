// upgen: the convert command of the packer's dialog, for build pipelines.
#include "UpgenCommand.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CommandLine.h"
#include "upgen/ImageVerifier.h"
#include "upgen/UpgradeImage.h"

namespace {

const char kUsage[] =
    "usage: upgen [--major N] [--minor N] [-o OUTPUT] FILE\n"
    "       upgen --verify IMAGE\n"
    "\n"
    "Loads FILE (Intel HEX if its name holds .hex, raw binary if .bin) and writes\n"
    "the upgrade image FILE.bin: a 16-byte header (AA BB, version N.N, big-endian\n"
    "length and byte-sum checksum) followed by the image.\n"
    "\n"
    "  --major N, --minor N   version digits 0-9 (default 1.0)\n"
    "  -o, --output OUTPUT    write the upgrade image to OUTPUT instead of FILE.bin\n"
    "  --verify IMAGE         check an upgrade image's marker, length and checksum\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Progress and success go to standard output, failures to standard error.\n"
    "Exit status: 0 success, 1 failure, 2 bad usage.\n";

int Usage(const std::string &message)
{
  return UsageError("upgen", message);
}

bool ParseDigit(const char *text, uint8_t &digit)
{
  if (std::strlen(text) != 1 || text[0] < '0' || text[0] > '9') return false;
  digit = static_cast<uint8_t>(text[0] - '0');
  return true;
}

// The dialog's success line says the image is named after its input plus
// ".bin"; given -o, the line names the file written instead, in its words.
std::string SuccessLine(const std::string &output, const std::string &written)
{
  if (output.empty()) return upgen_status::kConverted;
  return "转换文件成功，新文件名为“" + written + "”!";
}

int Convert(FileSystem &files, const std::string &path, const std::string &output, uint8_t major, uint8_t minor)
{
  // The dialog would create an empty file under a mistyped name; a pipeline
  // must not: the input is opened here, once, and must exist.
  FileError opened;
  FilePtr input = files.Open(path, OpenMode::ReadExisting, &opened);
  if (!input) {
    ErrorLine("upgen: " + path + ": " + opened.Text());
    return kExitFailed;
  }
  std::printf("%s\n", upgen_status::kStart);
  ConvertDetail detail;
  const ConvertStatus status = ConvertToUpgradeImage(files, std::move(input), path, major, minor, &detail, output);
  if (status != ConvertStatus::Converted) {
    ErrorLine(ConvertStatusText(status));
    if (detail.load.error != LoadError::None)
      ErrorLine(DescribeLoadFailure(path, detail.load));
    else if (!detail.outputPath.empty())
      ErrorLine(WithReason(detail.outputPath + ": cannot write the upgrade image", detail.output));
    return kExitFailed;
  }
  std::printf("%s\n", SuccessLine(output, detail.outputPath).c_str());
  std::printf("%s: version %u.%u, %u image bytes, checksum 0x%08X\n", detail.outputPath.c_str(), major, minor,
              detail.header.length, detail.header.checksum);
  return kExitOk;
}

int Verify(FileSystem &files, const std::string &path)
{
  FileError error;
  FilePtr file = files.Open(path, OpenMode::ReadExisting, &error);
  if (!file) {
    ErrorLine("upgen: " + path + ": cannot open: " + error.Text());
    return kExitFailed;
  }
  uint64_t size = 0;
  error = file->Size(size);
  if (!error.failed() && static_cast<size_t>(size) != size) error = FileError{FileErrorKind::Other, "File too large"};
  const ByteBuffer bytes = error.failed() ? ByteBuffer() : file->ReadAll(static_cast<size_t>(size), &error);
  if (!bytes) {
    ErrorLine(error.failed() ? "upgen: " + path + ": cannot read: " + error.Text() : "upgen: out of memory");
    return kExitFailed;
  }
  const VerifyReport report = VerifyUpgradeImage(bytes.data(), static_cast<size_t>(size));
  if (!report.ok) {
    size_t start = 0;
    for (size_t end; (end = report.problems.find('\n', start)) != std::string::npos; start = end + 1)
      ErrorLine(path + ": " + report.problems.substr(start, end - start));
    return kExitFailed;
  }
  std::printf("%s: ok: version %u.%u, %u image bytes, checksum 0x%08X\n", path.c_str(), report.header.major,
              report.header.minor, report.header.length, report.header.checksum);
  return kExitOk;
}

enum LongOnly { kMajor = 256, kMinor, kVerify };

}  // namespace

int RunUpgen(FileSystem &files, int argc, char **argv)
{
  uint8_t major = 1;
  uint8_t minor = 0;
  std::string output;
  std::string verifyPath;
  bool verify = false;

  static const option kOptions[] = {{"major", required_argument, nullptr, kMajor},
                                    {"minor", required_argument, nullptr, kMinor},
                                    {"verify", required_argument, nullptr, kVerify},
                                    {"output", required_argument, nullptr, 'o'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 0;  // a fresh scan, for a caller that runs the command more than once
  for (int option; (option = getopt_long(argc, argv, ":o:hV", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'h':
        std::fputs(kUsage, stdout);
        return kExitOk;
      case 'V':
        std::printf("upgen %s\n", ZM740_KIT_VERSION);
        return kExitOk;
      case kMajor:
      case kMinor:
        if (!ParseDigit(optarg, option == kMajor ? major : minor))
          return Usage(std::string(option == kMajor ? "--major" : "--minor") + " needs a digit 0-9");
        break;
      case kVerify:
        verify = true;
        verifyPath = optarg;
        break;
      case 'o':
        if (!*optarg) return Usage("-o needs a file name");
        output = optarg;
        break;
      case ':':
        return Usage(std::string(argv[optind - 1]) + " needs a value");
      default:
        return Usage("unknown option " +
                     (optopt ? std::string("-") + static_cast<char>(optopt) : std::string(argv[optind - 1])));
    }
  }
  const int operands = argc - optind;
  if (verify) {
    if (operands != 0 || !output.empty()) return Usage("--verify takes no other file");
    return Verify(files, verifyPath);
  }
  if (operands == 0) return Usage("no file given");
  if (operands > 1) return Usage("more than one file given");
  return Convert(files, argv[optind], output, major, minor);
}
