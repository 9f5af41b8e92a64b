// upgen: the convert command of the packer's dialog, for build pipelines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "platform/FileSystem.h"
#include "upgen/ImageVerifier.h"
#include "upgen/UpgradeImage.h"

namespace {

const char kUsage[] =
    "usage: upgen [--major N] [--minor N] FILE\n"
    "       upgen --verify IMAGE\n"
    "\n"
    "Loads FILE (Intel HEX if its name holds .hex, raw binary if .bin) and writes\n"
    "the upgrade image FILE.bin: a 16-byte header (AA BB, version N.N, big-endian\n"
    "length and byte-sum checksum) followed by the image.\n"
    "\n"
    "  --major N, --minor N   version digits 0-9 (default 1.0)\n"
    "  --verify IMAGE         check an upgrade image's marker, length and checksum\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 bad usage.\n";

int Usage(const std::string& message) { return UsageError("upgen", message, kUsage); }

bool ParseDigit(const char* text, uint8_t& digit) {
    if (std::strlen(text) != 1 || text[0] < '0' || text[0] > '9') return false;
    digit = static_cast<uint8_t>(text[0] - '0');
    return true;
}

int Convert(const std::string& path, uint8_t major, uint8_t minor) {
    // The dialog would create an empty file under a mistyped name; a pipeline must not.
    if (!InputExists("upgen", path)) return kExitFailed;
    std::printf("%s\n", upgen_status::kStart);
    ConvertDetail detail;
    const char* status = ConvertToUpgradeImage(HostFileSystem(), path, major, minor, &detail);
    std::printf("%s\n", status);
    if (status != upgen_status::kConverted) {
        if (detail.load.error != LoadError::None)
            std::fprintf(stderr, "%s\n", DescribeLoadFailure(path, detail.load).c_str());
        else if (!detail.outputPath.empty())
            std::fprintf(stderr, "%s: cannot write the upgrade image\n", detail.outputPath.c_str());
        return kExitFailed;
    }
    std::printf("%s: version %u.%u, %u image bytes, checksum 0x%08X\n", detail.outputPath.c_str(), major, minor,
                detail.header.length, detail.header.checksum);
    return kExitOk;
}

int Verify(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "upgen: %s: cannot open\n", path.c_str());
        return kExitFailed;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const VerifyReport report = VerifyUpgradeImage(bytes.data(), bytes.size());
    if (!report.ok) {
        size_t start = 0;
        for (size_t end; (end = report.problems.find('\n', start)) != std::string::npos; start = end + 1)
            std::printf("%s: %s\n", path.c_str(), report.problems.substr(start, end - start).c_str());
        return kExitFailed;
    }
    std::printf("%s: ok: version %u.%u, %u image bytes, checksum 0x%08X\n", path.c_str(), report.header.major,
                report.header.minor, report.header.length, report.header.checksum);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    uint8_t major = 1;
    uint8_t minor = 0;
    std::string file;
    std::string verifyPath;
    bool verify = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("upgen %s\n", ZM740_KIT_VERSION);
            return kExitOk;
        } else if (arg == "--major" || arg == "--minor") {
            const char* text = value();
            if (!text || !ParseDigit(text, arg == "--major" ? major : minor))
                return Usage(arg + " needs a digit 0-9");
        } else if (arg == "--verify") {
            const char* text = value();
            if (!text) return Usage("--verify needs an image file");
            verify = true;
            verifyPath = text;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else if (file.empty()) {
            file = arg;
        } else {
            return Usage("more than one file given");
        }
    }

    if (verify) {
        if (!file.empty()) return Usage("--verify takes no other file");
        return Verify(verifyPath);
    }
    if (file.empty()) return Usage("no file given");
    return Convert(file, major, minor);
}
