#include "FlashImage.h"

#include "ChipMap.h"
#include "hexfile/HexParser.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace emu {

namespace {

// A HEX file of a full flash is under 3 MiB; anything far larger is not an image.
constexpr std::size_t kLargestFile = 16u << 20;

bool NamedHex(const std::string &path)
{
  // Without this check the start given to substr would wrap around on a short path.
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char &c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".hex";
}

std::string ParseHexInto(const std::vector<char> &text, std::vector<std::uint8_t> &flash)
{
  const HexLayout layout = {false, kFlashSize, kFlashSize};
  const HexResult result = ParseHex(text.data(), text.size(), flash.data(), layout);
  if (result.ok) return "";
  // The parser reports a byte offset; line and column let the user find the spot in an editor.
  const TextPosition where = LocateOffset(text.data(), text.size(), result.errorOffset);
  return "line " + std::to_string(where.line) + ", column " + std::to_string(where.column) + ": " +
         HexErrorText(result.error);
}

}  // namespace

FlashImage LoadFlashImage(const std::string &path)
{
  FlashImage image;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    image.error = path + ": cannot open";
    return image;
  }
  std::vector<char> content;
  content.reserve(kLargestFile);
  std::istreambuf_iterator<char> in(file), end;
  while (in != end && content.size() <= kLargestFile) content.push_back(*in++);
  if (content.size() > kLargestFile) {
    image.error = path + ": too large for an image";
    return image;
  }
  image.bytes.assign(kFlashSize, kErasedFlashByte);
  if (NamedHex(path)) {
    const std::string problem = ParseHexInto(content, image.bytes);
    if (!problem.empty()) image.error = path + ": " + problem;
  } else if (content.size() > kFlashSize) {
    image.error = path + ": larger than the flash (" + std::to_string(content.size()) + " bytes)";
  } else {
    std::copy(content.begin(), content.end(), image.bytes.begin());
  }
  if (!image.error.empty()) image.bytes.clear();
  return image;
}

std::string WriteIntoFlash(const std::vector<FlashWrite> &writes, std::vector<std::uint8_t> &flash)
{
  for (const FlashWrite &write : writes) {
    if (write.address > flash.size() || write.bytes.size() > flash.size() - write.address) {
      char where[64];
      std::snprintf(where, sizeof where, "%zu bytes at 0x%08lX lie outside the flash", write.bytes.size(),
                    static_cast<unsigned long>(write.address));
      return where;
    }
  }
  for (const FlashWrite &write : writes)
    std::copy(write.bytes.begin(), write.bytes.end(), flash.begin() + write.address);
  return "";
}

}  // namespace emu
