#include "imgmerge/PathRules.h"

#include <algorithm>

namespace {

constexpr char kHexExtension[] = ".HEX";
constexpr char kBinExtension[] = ".BIN";

char AsciiUpper(char c)
{
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void UpperCasePath(std::string &path, PathStyle style)
{
  const size_t from = style == PathStyle::Windows ? 0 : FileNameStart(path, style);
  std::transform(path.begin() + static_cast<std::ptrdiff_t>(from), path.end(),
                 path.begin() + static_cast<std::ptrdiff_t>(from), AsciiUpper);
}

std::string BinPathFor(const std::string &sourcePath, PathStyle style, const std::string &folder)
{
  std::string binPath = sourcePath;
  UpperCasePath(binPath, style);
  const size_t extension = binPath.find(kHexExtension, FileNameStart(binPath, style));
  binPath = extension == std::string::npos ? binPath + kBinExtension : binPath.substr(0, extension) + kBinExtension;
  if (folder.empty()) return binPath;
  const bool separated = FileNameStart(folder, style) == folder.size();
  return folder +
         (separated                     ? ""
          : style == PathStyle::Windows ? "\\"
                                        : "/") +
         binPath.substr(FileNameStart(binPath, style));
}
