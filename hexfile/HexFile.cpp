#include "hexfile/HexFile.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Large enough that a piece holds hundreds of records and few reads are
// needed, small enough to stay in cache while it is parsed.
constexpr size_t kPieceSize = 64 * 1024;

// One buffer for every file the process reads: the tools read one at a time.
alignas(64) char piece[kPieceSize];

// Line ends in text, and where the last line began (relative to text). Every
// byte of a large file passes here, so sixteen are compared at a time.
size_t CountLines(const char *text, size_t length, size_t &lastLineStart)
{
  size_t lines = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (length - i >= 16) {
    // Byte counters, summed before any can pass 255.
    __m128i counts = zero;
    const size_t blocks = std::min<size_t>((length - i) / 16, 255);
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(x, newline));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    lines += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < length; ++i) lines += text[i] == '\n';
  if (lines) {
    const char *last = text + length;
    while (last[-1] != '\n') --last;
    lastLineStart = static_cast<size_t>(last - text);
  }
  return lines;
}

}  // namespace

HexFileResult ParseHexFile(File &file, uint64_t size, uint8_t *area, const HexLayout &layout)
{
  HexFileResult out{};
  HexPieceState state{};
  uint64_t left = size;  // bytes of the file not yet read
  size_t held = 0;  // bytes in piece, from its start
  size_t lineEnds = 0;  // in the text already parsed and dropped
  uint64_t lineStart = 0;  // offset in the whole text where the current line began

  for (;;) {
    const size_t want = static_cast<size_t>(left < kPieceSize - held ? left : kPieceSize - held);
    // A file that ends early (shortened meanwhile) fails like a failed read.
    if (want) {
      out.readError = file.ReadExactly(piece + held, want);
      if (out.readError.failed()) return out;
    }
    left -= want;
    held += want;
    const bool last = left == 0;
    const size_t pieceStart = state.textOffset;
    const size_t used = ParseHexPiece(piece, held, last, area, layout, state);
    if (state.done) {
      out.readOk = true;
      out.hex = state.result;
      if (!out.hex.ok) {
        const size_t at = out.hex.errorOffset - pieceStart;
        size_t start = 0;
        const size_t more = CountLines(piece, at, start);
        if (more) lineStart = pieceStart + start;
        out.where.line = 1 + lineEnds + more;
        out.where.column = out.hex.errorOffset - lineStart + 1;
      }
      return out;
    }
    size_t start = 0;
    const size_t more = CountLines(piece, used, start);
    if (more) lineStart = pieceStart + start;
    lineEnds += more;
    std::memmove(piece, piece + used, held - used);
    held -= used;
  }
}
