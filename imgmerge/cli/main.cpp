// imgmerge: the image assembler's picks and merge button, for build pipelines.
#include <cstdio>
#include <string>

#include "TerminalServices.h"
#include "cli/CommandLine.h"
#include "imgmerge/HexToBin.h"
#include "imgmerge/ImageMerge.h"
#include "imgmerge/Log.h"
#include "platform/FileSystem.h"

namespace {

const char kUsage[] =
    "usage: imgmerge [--iap HEX] [--user HEX] [--lib HEX] [--out NAME]\n"
    "                [--overwrite ask|yes|no|cancel] [--debug]\n"
    "\n"
    "Converts each HEX file given to a BIN file beside it (upper-cased name,\n"
    "image laid out from address 0, zero-filled, length a multiple of 4), in the\n"
    "order IAP, User, Lib, and prints per slot its log lines and its info line.\n"
    "With --out, then ORs the slots' images at their addresses into NAME.bin.\n"
    "\n"
    "  --iap, --user, --lib HEX   the HEX file of that slot\n"
    "  --out NAME                 merge into NAME.bin\n"
    "  --overwrite ANSWER         when a BIN file exists already: yes replaces it,\n"
    "                             no keeps it, cancel stops; ask (the default)\n"
    "                             asks on the terminal, or cancels without one\n"
    "  --debug                    copy each log line to standard error\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 every step succeeded, 1 a step failed, 2 bad usage.\n";

int Usage(const std::string& message) { return UsageError("imgmerge", message, kUsage); }

const char* SlotName(SlotId id) {
    switch (id) {
    case SlotId::Iap: return "IAP";
    case SlotId::User: return "User";
    case SlotId::Lib: return "Lib";
    }
    return "?";
}

bool ParseOverwrite(const std::string& text, OverwritePolicy& policy) {
    if (text == "ask") policy = OverwritePolicy::Ask;
    else if (text == "yes") policy = OverwritePolicy::Yes;
    else if (text == "no") policy = OverwritePolicy::No;
    else if (text == "cancel") policy = OverwritePolicy::Cancel;
    else return false;
    return true;
}

// One pick of the dialog: converts, prints the info line, keeps the result in the slot.
bool ConvertSlot(const ConverterEnvironment& environment, SlotId id, const std::string& path, ImageSlot& slot) {
    // The dialog would create an empty file under a mistyped name; a pipeline must not.
    if (!InputExists("imgmerge", path)) return false;
    BinConversion conversion;
    HexFailure failure;
    std::string pathText = path;  // the converter upper-cases it
    ConvertHexToBin(environment, pathText, conversion, &failure);
    std::printf("%s: StartAddr=0x%x,BINFileSize=%d\n", SlotName(id), conversion.startAddress,
                static_cast<int>(conversion.binSize));
    std::fflush(stdout);
    if (failure.error != HexError::None)
        std::fprintf(stderr, "%s:%zu:%zu: %s\n", path.c_str(), failure.where.line, failure.where.column,
                     HexErrorText(failure.error));
    slot = ImageSlot{conversion.binPath, conversion.startAddress, conversion.binSize};
    return !conversion.binPath.empty();
}

int Merge(const MergeEnvironment& environment, const ImageSlots& slots) {
    uint32_t mergedLength = 0;
    const MergeReport report = MergeImages(environment, slots, mergedLength);
    switch (report.outcome) {
    case MergeOutcome::Merged: return kExitOk;
    case MergeOutcome::WriteFailed: break;
    case MergeOutcome::NothingToMerge: std::fprintf(stderr, "imgmerge: nothing to merge\n"); break;
    case MergeOutcome::NoMemory: std::fprintf(stderr, "imgmerge: out of memory\n"); break;
    case MergeOutcome::SlotUnreadable:
        std::fprintf(stderr, "imgmerge: %s: cannot read %u bytes of the %s image\n",
                     SlotOf(slots, report.slot).binPath.c_str(), SlotOf(slots, report.slot).binSize,
                     SlotName(report.slot));
        break;
    case MergeOutcome::Cancelled: break;
    case MergeOutcome::CannotCreate:
        std::fprintf(stderr, "imgmerge: %s: cannot create\n", report.outputPath.c_str());
        break;
    }
    return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    std::string hexPaths[kSlotCount];
    bool given[kSlotCount] = {};
    std::string outName;
    bool merge = false;
    bool debug = false;
    OverwritePolicy policy = OverwritePolicy::Ask;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto slotOption = [&](SlotId id) -> int {
            const char* text = value();
            if (!text || !*text) return Usage(arg + " needs a HEX file");
            hexPaths[static_cast<size_t>(id)] = text;
            given[static_cast<size_t>(id)] = true;
            return kExitOk;
        };
        int status = kExitOk;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("imgmerge %s\n", ZM740_KIT_VERSION);
            return kExitOk;
        } else if (arg == "--iap") {
            status = slotOption(SlotId::Iap);
        } else if (arg == "--user") {
            status = slotOption(SlotId::User);
        } else if (arg == "--lib") {
            status = slotOption(SlotId::Lib);
        } else if (arg == "--out") {
            const char* text = value();
            if (!text || !*text) return Usage("--out needs a name");
            outName = text;
            merge = true;
        } else if (arg == "--overwrite") {
            const char* text = value();
            if (!text || !ParseOverwrite(text, policy)) return Usage("--overwrite takes ask, yes, no or cancel");
        } else if (arg == "--debug") {
            debug = true;
        } else {
            return Usage("unknown argument " + arg);
        }
        if (status != kExitOk) return status;
    }
    if (!merge && !given[0] && !given[1] && !given[2]) return Usage("nothing to do");

    SystemClock clock;
    StderrDebugOutput debugOutput;
    StdoutLogWindow window;
    Log log(clock, debug ? &debugOutput : nullptr);
    log.SetWindow(&window);
    TerminalOverwriteQuestion overwrite(policy);
    const ConverterEnvironment converter{HostFileSystem(), log, overwrite, PathStyle::Posix};

    ImageSlots slots;
    bool converted = true;
    for (SlotId id : {SlotId::Iap, SlotId::User, SlotId::Lib}) {
        const size_t index = static_cast<size_t>(id);
        if (given[index] && !ConvertSlot(converter, id, hexPaths[index], SlotOf(slots, id))) converted = false;
    }
    if (!converted) {
        if (merge) std::fprintf(stderr, "imgmerge: not merging: a conversion failed\n");
        return kExitFailed;
    }
    if (!merge) return kExitOk;

    FixedSaveName saveName(outName);
    return Merge(MergeEnvironment{HostFileSystem(), log, saveName}, slots);
}
