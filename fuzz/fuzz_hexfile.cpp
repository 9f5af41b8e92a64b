// Fuzzes the shared HEX parser under both tools' layouts: the first input
// byte picks the layout, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hexfile/HexParser.h"

namespace {

// Globals get ASan redzones too; the parser never reads the area, so it needs no clearing.
uint8_t packerArea[409584];
uint8_t assemblerArea[524288];
uint8_t* const kAreas[] = {packerArea, assemblerArea};

constexpr HexLayout kLayouts[] = {
    {true, 307200, sizeof packerArea},   // packer: rebased, limited
    {false, 0, sizeof assemblerArea},    // assembler: absolute, no limit, dropped beyond the area
};

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const HexLayout& layout = kLayouts[data[0] & 1];
    // An exact-size copy, so ASan sees any read past the text.
    std::vector<char> text(data + 1, data + size);
    const HexResult result = ParseHex(text.data(), text.size(), kAreas[data[0] & 1], layout);

    Check(result.ok == (result.error == HexError::None));
    Check(result.errorOffset <= text.size());
    if (result.ok && layout.recordLimit != 0) Check(result.imageEnd <= layout.recordLimit);
    if (!result.hasBase) Check(result.imageEnd == 0);
    return 0;
}
