// Fuzzes the shared HEX parser under both tools' layouts: the first input
// byte picks the layout, the rest is the text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "hexfile/HexParser.h"

namespace {

// Globals get ASan redzones too. Kept zeroed between runs: fresh pages cost more than a parse.
uint8_t packerArea[409584];
uint8_t assemblerArea[524288];
const uint8_t kZeros[524288] = {};
uint8_t *const kAreas[] = {packerArea, assemblerArea};

constexpr HexLayout kLayouts[] = {
    {true, 307200, sizeof packerArea},  // packer: rebased, limited
    {false, 0, sizeof assemblerArea},  // assembler: absolute, no limit, dropped beyond the area
};

void Check(bool condition)
{
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) return 0;
  const HexLayout &layout = kLayouts[data[0] & 1];
  // An exact-size copy, so ASan sees any read past the text.
  std::vector<char> text(data + 1, data + size);
  uint8_t *const area = kAreas[data[0] & 1];
  const HexResult result = ParseHex(text.data(), text.size(), area, layout);

  Check(result.ok == (result.error == HexError::None));
  Check(result.errorOffset <= text.size());
  if (result.ok && layout.recordLimit != 0) Check(result.imageEnd <= layout.recordLimit);
  if (!result.hasBase) Check(result.imageEnd == 0);
  // Nothing is written at or beyond the image end, not even by a parse that fails.
  const size_t end = static_cast<size_t>(std::min<uint64_t>(result.imageEnd, layout.areaSize));
  Check(std::memcmp(area + end, kZeros, layout.areaSize - end) == 0);
  std::memset(area, 0, end);
  return 0;
}
