#include "imgmerge/BinImage.h"

namespace {

constexpr HexLayout kAssemblerLayout{false, 0, kBinImageSize};

}  // namespace

HexResult ParseHexText(const char *text, size_t textLength, uint8_t *image)
{
  return ParseHex(text, textLength, image, kAssemblerLayout);
}

HexFileResult ParseHexTextFile(File &file, uint64_t size, uint8_t *image)
{
  return ParseHexFile(file, size, image, kAssemblerLayout);
}
