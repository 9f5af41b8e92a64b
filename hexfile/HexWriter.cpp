#include "hexfile/HexWriter.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;  // what one linear address record covers

}  // namespace

void AppendHexRecord(std::string &text, uint8_t type, uint16_t address, const uint8_t *data, size_t length,
                     const char *lineEnd)
{
  static const char kDigits[] = "0123456789ABCDEF";
  uint8_t sum = 0;
  auto put = [&](uint8_t byte) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
    sum = static_cast<uint8_t>(sum + byte);
  };
  text += ':';
  put(static_cast<uint8_t>(length));
  put(static_cast<uint8_t>(address >> 8));
  put(static_cast<uint8_t>(address));
  put(type);
  for (size_t i = 0; i < length; ++i) put(data[i]);
  put(static_cast<uint8_t>(-sum));
  text += lineEnd;
}

HexWriter::HexWriter(size_t recordLength) : recordLength_(std::clamp<size_t>(recordLength, 1, kHexLongestData)) {}

void HexWriter::Data(uint32_t address, const uint8_t *data, size_t length)
{
  while (length != 0) {
    const uint16_t upper = static_cast<uint16_t>(address >> 16);
    if (!upperWritten_ || upper != upper_) {
      const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
      AppendHexRecord(text_, kHexExtendedLinear, 0, value, sizeof value);
      upperWritten_ = true;
      upper_ = upper;
    }
    const uint32_t toBoundary = kSegmentBytes - (address & (kSegmentBytes - 1));
    const size_t count = std::min({recordLength_, length, size_t{toBoundary}});
    AppendHexRecord(text_, kHexData, static_cast<uint16_t>(address), data, count);
    address += static_cast<uint32_t>(count);
    data += count;
    length -= count;
  }
}

void HexWriter::End()
{
  AppendHexRecord(text_, kHexEndOfFile, 0, nullptr, 0);
}

std::string HexWriter::Take()
{
  return std::exchange(text_, std::string());
}
