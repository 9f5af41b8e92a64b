#include "hexfile/HexParser.h"

#include "hexfile/HexRecord.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Has its upper four bits set while digit values stay at 15 or below, so OR-ing nibbles together
// and testing 0xF0 finds a bad one among several.
constexpr uint8_t kNotHex = 0xFF;

struct NibbleTable {
  uint8_t value[256];
  constexpr NibbleTable() : value()
  {
    for (int c = 0; c < 256; ++c) value[c] = kNotHex;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<uint8_t>(c - 'A' + 10);
  }
};
constexpr NibbleTable kNibble;

inline unsigned Nibble(char c)
{
  return kNibble.value[static_cast<uint8_t>(c)];
}

constexpr uint32_t kRebaseFrom = 0x08000000;

// ":" + length, address (2), type: the part read before the data.
constexpr size_t kHeadChars = 9;
// Head plus checksum pair: a record without data.
constexpr size_t kBareRecordChars = kHeadChars + 2;
// Every advance steps over a CR LF that is never examined.
constexpr size_t kLineEnd = 2;
// The most text one record can need to be judged and stepped over.
constexpr size_t kLongestAdvance = kBareRecordChars + 2 * kHexLongestData + kLineEnd;

// Next-record advance for types 02..05: the standard data length of the type.
size_t FixedAdvance(uint8_t type)
{
  const size_t standardLength = (type == kHexExtendedSegment || type == kHexExtendedLinear) ? 2 : 4;
  return kBareRecordChars + 2 * standardLength + kLineEnd;
}

#if defined(__SSE2__)
// Sixteen characters to eight bytes. A character is a digit exactly when
// re-encoding its nibble (upper case) gives the character back.
inline bool DecodeSixteen(const char *p, uint8_t *out, unsigned &sum)
{
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  const __m128i lowNibble = _mm_and_si128(x, _mm_set1_epi8(0x0F));
  const __m128i letter = _mm_and_si128(_mm_srli_epi16(x, 6), _mm_set1_epi8(0x01));
  // '0'..'9' -> 0..9, 'A'..'F' and 'a'..'f' -> 10..15; anything else lands elsewhere.
  const __m128i nibble = _mm_add_epi8(lowNibble, _mm_add_epi8(_mm_slli_epi16(letter, 3), letter));
  const __m128i letterGap = _mm_and_si128(_mm_cmpgt_epi8(nibble, _mm_set1_epi8(9)), _mm_set1_epi8(7));
  const __m128i reencoded = _mm_add_epi8(_mm_add_epi8(nibble, _mm_set1_epi8('0')), letterGap);
  const __m128i upperCased = _mm_andnot_si128(_mm_and_si128(_mm_srli_epi16(x, 1), _mm_set1_epi8(0x20)), x);
  const __m128i valid = _mm_and_si128(_mm_cmpeq_epi8(upperCased, reencoded),
                                      _mm_cmpeq_epi8(_mm_and_si128(nibble, _mm_set1_epi8(0x10)), _mm_setzero_si128()));
  if (_mm_movemask_epi8(valid) != 0xFFFF) return false;

  const __m128i pairs =
      _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibble, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(nibble, 8));
  const __m128i bytes = _mm_packus_epi16(pairs, _mm_setzero_si128());
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out), bytes);
  sum += static_cast<unsigned>(_mm_cvtsi128_si32(_mm_sad_epu8(bytes, _mm_setzero_si128())));
  return true;
}
#endif

// Decodes count pairs into out; on a bad pair returns its index, else count.
size_t DecodePairs(const char *p, size_t count, uint8_t *out, unsigned &sum)
{
  unsigned s = 0;
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8)
    if (!DecodeSixteen(p + 2 * i, out + i, s)) break;
#endif
  unsigned bad = 0;
  for (size_t j = i; j < count; ++j) {
    const unsigned high = Nibble(p[2 * j]);
    const unsigned low = Nibble(p[2 * j + 1]);
    bad |= high | low;
    const uint8_t byte = static_cast<uint8_t>((high << 4) | low);
    out[j] = byte;
    s += byte;
  }
  if (bad & 0xF0) {
    for (size_t j = i; j < count; ++j)
      if ((Nibble(p[2 * j]) | Nibble(p[2 * j + 1])) & 0xF0) return j;
  }
  sum += s;
  return count;
}

}  // namespace

bool HexPairToByte(char high, char low, uint8_t &byte)
{
  const unsigned h = Nibble(high);
  const unsigned l = Nibble(low);
  if ((h | l) & 0xF0) return false;
  byte = static_cast<uint8_t>((h << 4) | l);
  return true;
}

HexResult ParseHex(const char *text, size_t length, uint8_t *area, const HexLayout &layout)
{
  HexPieceState state{};
  ParseHexPiece(text, length, true, area, layout, state);
  return state.result;
}

size_t ParseHexPiece(const char *text, size_t length, bool last, uint8_t *area, const HexLayout &layout,
                     HexPieceState &state)
{
  HexResult &result = state.result;
  auto fail = [&](HexError error, size_t offset, uint8_t type) {
    result.ok = false;
    result.error = error;
    result.errorOffset = state.textOffset + offset;
    result.recordType = type;
    state.done = true;
    return offset;
  };

  uint16_t upperLinear = state.upperLinear;
  uint16_t segment = state.segment;
  size_t pos = state.lineEndKept;
  // Record bytes after the length: address (2), type, data, checksum.
  uint8_t record[3 + kHexLongestData + 1];

  for (;;) {
    // Short of a whole record, and of any advance, while more text is to come: wait for it.
    if (!last && length - pos < kLongestAdvance) {
      state.upperLinear = upperLinear;
      state.segment = segment;
      // Past the first record pos is at least one advance on: keep its line end.
      state.lineEndKept = pos >= kLineEnd ? kLineEnd : 0;
      const size_t used = pos - state.lineEndKept;
      state.textOffset += used;
      return used;
    }
    if (pos > length || length - pos < 2) return fail(HexError::NoEndRecord, std::min(pos, length), 0);
    if (text[pos] != ':') {
      // The advance took a LF and the next line's ':' for a CR LF.
      if (pos >= kLineEnd && text[pos - kLineEnd] == '\n') return fail(HexError::BareLineFeed, pos - kLineEnd, 0);
      return fail(HexError::BadStartCode, pos, 0);
    }
    if (length - pos < kHeadChars) return fail(HexError::TruncatedRecord, pos, 0);

    unsigned sum = 0;
    uint8_t dataLength;
    if (!HexPairToByte(text[pos + 1], text[pos + 2], dataLength)) return fail(HexError::BadHexDigit, pos + 1, 0);
    sum += dataLength;
    const size_t recordChars = kBareRecordChars + 2 * size_t{dataLength};
    const size_t head = DecodePairs(text + pos + 3, 3, record, sum);
    if (head != 3) return fail(HexError::BadHexDigit, pos + 3 + 2 * head, 0);
    const uint8_t type = record[2];
    if (length - pos < recordChars) return fail(HexError::TruncatedRecord, pos, type);

    uint8_t *data = record + 3;
    const size_t decoded = DecodePairs(text + pos + kHeadChars, size_t{dataLength} + 1, data, sum);
    if (decoded != size_t{dataLength} + 1) return fail(HexError::BadHexDigit, pos + kHeadChars + 2 * decoded, type);
    if (sum & 0xFF) return fail(HexError::BadChecksum, pos + recordChars - 2, type);

    switch (type) {
      case kHexData: {
        const uint32_t addressField = uint32_t{record[0]} << 8 | record[1];
        const uint32_t upperBase = uint32_t{upperLinear} << 16;
        const uint32_t address = upperBase + uint32_t{segment} * 16 + addressField;
        if (!result.hasBase) {
          result.hasBase = true;
          result.baseAddress = address;
        }
        int64_t offset = address;
        if (layout.rebaseHighAddresses && address >= kRebaseFrom) {
          offset =
              result.baseAddress != 0 ? int64_t{address} - result.baseAddress : int64_t{uint32_t(address - upperBase)};
        }
        if (offset < 0) return fail(HexError::BelowBase, pos, type);
        const uint64_t end = uint64_t(offset) + dataLength;
        if (layout.recordLimit != 0 && end > layout.recordLimit) return fail(HexError::BeyondLimit, pos, type);
        if (uint64_t(offset) < layout.areaSize) {
          const size_t stored = size_t(std::min<uint64_t>(end, layout.areaSize) - uint64_t(offset));
          std::memcpy(area + offset, data, stored);
        }
        result.imageEnd = std::max(result.imageEnd, end);
        pos += recordChars + kLineEnd;
        break;
      }
      case kHexEndOfFile:
        result.ok = true;
        state.done = true;
        return pos;
      case kHexExtendedSegment:
      case kHexExtendedLinear: {
        // A length field below 2 leaves the value's missing bytes at 0.
        const uint8_t high = dataLength > 0 ? data[0] : 0;
        const uint8_t low = dataLength > 1 ? data[1] : 0;
        (type == kHexExtendedSegment ? segment : upperLinear) = static_cast<uint16_t>(high << 8 | low);
        pos += FixedAdvance(type);
        break;
      }
      case kHexStartSegment:
      case kHexStartLinear:
        pos += FixedAdvance(type);
        break;
      default:
        return fail(HexError::BadRecordType, pos + 7, type);
    }
  }
}

const char *HexErrorText(HexError error)
{
  switch (error) {
    case HexError::None:
      return "no error";
    case HexError::BadStartCode:
      return "expected ':' at the start of a record";
    case HexError::BareLineFeed:
      return "records must end in CR LF and this file uses LF line ends; convert it with unix2dos"
             " (or export it again with CR LF line ends)";
    case HexError::BadHexDigit:
      return "not a pair of hexadecimal digits";
    case HexError::TruncatedRecord:
      return "record runs past the end of the file";
    case HexError::BadChecksum:
      return "checksum mismatch";
    case HexError::BadRecordType:
      return "unknown record type";
    case HexError::NoEndRecord:
      return "file ends without an end-of-file record";
    case HexError::BeyondLimit:
      return "data beyond the image limit";
    case HexError::BelowBase:
      return "data below the base address";
  }
  return "unknown error";
}

TextPosition LocateOffset(const char *text, size_t length, size_t offset)
{
  offset = std::min(offset, length);
  TextPosition position{1, 1};
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      lineStart = i + 1;
    }
  }
  position.column = offset - lineStart + 1;
  return position;
}
