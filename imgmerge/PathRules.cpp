#include "imgmerge/PathRules.h"

#include <algorithm>

namespace {

constexpr char kHexExtension[] = ".HEX";
constexpr char kBinExtension[] = ".BIN";

size_t FileNameStart(const std::string& path, PathStyle style) {
    const size_t separator = path.find_last_of(style == PathStyle::Windows ? "\\/:" : "/");
    return separator == std::string::npos ? 0 : separator + 1;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void UpperCasePath(std::string& path, PathStyle style) {
    const size_t from = style == PathStyle::Windows ? 0 : FileNameStart(path, style);
    std::transform(path.begin() + static_cast<std::ptrdiff_t>(from), path.end(),
                   path.begin() + static_cast<std::ptrdiff_t>(from), AsciiUpper);
}

std::string BinPathFor(const std::string& sourcePath, PathStyle style) {
    std::string binPath = sourcePath;
    UpperCasePath(binPath, style);
    const size_t extension = binPath.find(kHexExtension, FileNameStart(binPath, style));
    if (extension == std::string::npos) return binPath + kBinExtension;
    return binPath.substr(0, extension) + kBinExtension;
}
