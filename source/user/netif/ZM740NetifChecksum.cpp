/* The sum runs over 32-bit words, which fold to the same 16-bit ones'
 * complement sum as 16-bit halfwords would (2^16 is 1 modulo 0xFFFF). As in
 * lwIP's own algorithm, an odd start puts the first byte in the upper half of
 * its halfword and swaps the result's bytes. On the chip the bulk goes in ARM
 * state: load-multiples of eight words and a chain of adds with carry. */
#include "ZM740NetifWords.h"
#include "lwipopts.h"

namespace {

#if ZM740_WORDS_IN_ARM_STATE
// Words a pass of the bulk loop adds: two load-multiples of eight.
constexpr UINT32 kSumBlockWords = 2 * kZM740BlockWords;

// Eight words loaded and added, the carry chained through.
#define ZM740_ADD_EIGHT_WORDS       \
  "   ldmia %[from]!, {r3-r10}\n\t" \
  "   adcs %[sum], %[sum], r3\n\t"  \
  "   adcs %[sum], %[sum], r4\n\t"  \
  "   adcs %[sum], %[sum], r5\n\t"  \
  "   adcs %[sum], %[sum], r6\n\t"  \
  "   adcs %[sum], %[sum], r7\n\t"  \
  "   adcs %[sum], %[sum], r8\n\t"  \
  "   adcs %[sum], %[sum], r9\n\t"  \
  "   adcs %[sum], %[sum], r10\n\t"

// The ones' complement sum of sixteen words at a time, the carries added
// back in: 20 instructions a block.
__attribute__((noinline)) ZM740_WORDS_STATE UINT32 AddBlocks(const ZM740Word *from, UINT32 blocks)
{
  const ZM740Word *const end = from + blocks * kSumBlockWords;
  UINT32 sum = 0;
  __asm__ volatile(
      "   adds %[sum], %[sum], #0\n\t"  // clears the carry
      "1:\n\t" ZM740_ADD_EIGHT_WORDS ZM740_ADD_EIGHT_WORDS
      "   teq %[from], %[end]\n\t"  // leaves the carry alone
      "   bne 1b\n\t"
      // Never a carry out: from 0 without carry, no add gives all
      // ones with a carry pending.
      "   adc %[sum], %[sum], #0"
      : [from] "+r"(from), [sum] "+r"(sum)
      : [end] "r"(end)
      : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
  return sum;
}

#undef ZM740_ADD_EIGHT_WORDS
#endif

// End-around carries down to 16 bits: a nonzero sum stays nonzero.
ZM740_WORDS_STATE UINT32 Folded(uint64_t sum)
{
  const UINT32 low = static_cast<UINT32>(sum);
  UINT32 folded = low + static_cast<UINT32>(sum >> 32);
  folded += folded < low;
  folded = (folded & 0xFFFF) + (folded >> 16);  // at most 0x1FFFE
  return (folded & 0xFFFF) + (folded >> 16);
}

}  // namespace

extern "C" ZM740_WORDS_STATE UINT16 ZM740NetifChecksum(const void *data, int length)
{
  const UINT8 *from = static_cast<const UINT8 *>(data);
  UINT32 left = length > 0 ? static_cast<UINT32>(length) : 0;
  uint64_t sum = 0;
  const bool odd = (ZM740Misalignment(from) & 1) != 0;
  if (odd && left != 0) {
    sum = static_cast<UINT32>(*from++) << 8;
    --left;
  }
  if (ZM740Misalignment(from) != 0 && left >= 2) {
    sum += *reinterpret_cast<const ZM740Halfword *>(from);
    from += 2;
    left -= 2;
  }
  const ZM740Word *words = reinterpret_cast<const ZM740Word *>(from);
  UINT32 wordCount = left / kZM740WordBytes;
#if ZM740_WORDS_IN_ARM_STATE
  if (wordCount >= kSumBlockWords) {
    const UINT32 blockWords = wordCount - wordCount % kSumBlockWords;
    sum += AddBlocks(words, blockWords / kSumBlockWords);
    words += blockWords;
    wordCount -= blockWords;
  }
#endif
  while (wordCount-- != 0) sum += *words++;
  from = reinterpret_cast<const UINT8 *>(words);
  if (left & 2) {
    sum += *reinterpret_cast<const ZM740Halfword *>(from);
    from += 2;
  }
  if (left & 1) sum += *from;
  const UINT32 folded = Folded(sum);
  return static_cast<UINT16>(odd ? (folded & 0xFF) << 8 | folded >> 8 : folded);
}
