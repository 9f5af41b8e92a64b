/* Copies run a word at a time once the destination is word aligned: whole
 * words when the source is aligned as well, else each destination word is
 * merged from the two aligned source words it straddles (no unaligned load,
 * which an ARMv5 core rotates). On the chip the bulk goes in ARM state, eight
 * words to a load-multiple and store-multiple (the C library's memcpy copies
 * a misaligned source byte by byte); elsewhere the same steps in C. */
#include "ZM740NetifWords.h"
#include "lwipopts.h"

namespace {

// Below this, aligning the destination costs more than the words save.
constexpr UINT32 kWordCopyFrom = 12;

template <unsigned Shift>
ZM740_WORDS_STATE UINT32 Merged(UINT32 low, UINT32 high)
{
  return low >> Shift | high << (32 - Shift);
}

#if ZM740_WORDS_IN_ARM_STATE
// Eight words at a time, both sides aligned: four instructions a block.
__attribute__((noinline)) ZM740_WORDS_STATE void CopyBlocks(ZM740Word *to, const ZM740Word *from, UINT32 blocks)
{
  __asm__ volatile(
      "1: ldmia %[from]!, {r3-r10}\n\t"
      "   stmia %[to]!, {r3-r10}\n\t"
      "   subs %[blocks], %[blocks], #1\n\t"
      "   bne 1b"
      : [to] "+r"(to), [from] "+r"(from), [blocks] "+r"(blocks)
      :
      : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
}

// One destination word from the word in `low` and the next: `low` keeps the
// upper part.
#define ZM740_MERGE(low, high) \
  "   mov " low ", " low       \
  ", lsr %[right]\n\t"         \
  "   orr " low ", " low ", " high ", lsl %[left]\n\t"

// Eight destination words at a time from nine source words, the first of
// them in `carry`; returns the last: 20 instructions a block. The last word
// stays in r12 into the next pass, whose first merge takes it before the load.
template <unsigned Shift>
__attribute__((noinline)) ZM740_WORDS_STATE UINT32 MergeBlocks(ZM740Word *to, const ZM740Word *from, UINT32 carry,
                                                               UINT32 blocks)
{
  __asm__ volatile("   mov r12, %[carry]\n\t"
                   "1: mov r3, r12, lsr %[right]\n\t"
                   "   ldmia %[from]!, {r4-r10, r12}\n\t"
                   "   orr r3, r3, r4, lsl %[left]\n\t"
                   ZM740_MERGE("r4", "r5")
                   ZM740_MERGE("r5", "r6")
                   ZM740_MERGE("r6", "r7")
                   ZM740_MERGE("r7", "r8")
                   ZM740_MERGE("r8", "r9")
                   ZM740_MERGE("r9", "r10")
                   ZM740_MERGE("r10", "r12")
                   "   stmia %[to]!, {r3-r10}\n\t"
                   "   subs %[blocks], %[blocks], #1\n\t"
                   "   bne 1b\n\t"
                   "   mov %[carry], r12"
                   : [to] "+r"(to), [from] "+r"(from), [carry] "+r"(carry), [blocks] "+r"(blocks)
                   : [right] "n"(Shift), [left] "n"(32 - Shift)
                   : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r12", "cc", "memory");
  return carry;
}

#undef ZM740_MERGE
#endif

ZM740_WORDS_STATE void CopyWords(ZM740Word *to, const UINT8 *source, UINT32 words)
{
  const ZM740Word *from = reinterpret_cast<const ZM740Word *>(source);
#if ZM740_WORDS_IN_ARM_STATE
  if (words >= kZM740BlockWords) {
    const UINT32 blockWords = words - words % kZM740BlockWords;
    CopyBlocks(to, from, blockWords / kZM740BlockWords);
    to += blockWords;
    from += blockWords;
    words -= blockWords;
  }
#endif
  while (words-- != 0) *to++ = *from++;
}

// The source `Shift / 8` bytes past a word boundary. Reads the words + 1
// aligned words from the one holding source[0]: the source must run on at
// least 4 - Shift / 8 bytes past what the words take.
template <unsigned Shift>
ZM740_WORDS_STATE void MergeWords(ZM740Word *to, const UINT8 *source, UINT32 words)
{
  const ZM740Word *from = reinterpret_cast<const ZM740Word *>(source - Shift / 8);
  UINT32 carry = *from++;
#if ZM740_WORDS_IN_ARM_STATE
  if (words >= kZM740BlockWords) {
    const UINT32 blockWords = words - words % kZM740BlockWords;
    carry = MergeBlocks<Shift>(to, from, carry, blockWords / kZM740BlockWords);
    to += blockWords;
    from += blockWords;
    words -= blockWords;
  }
#endif
  while (words-- != 0) {
    const UINT32 next = *from++;
    *to++ = Merged<Shift>(carry, next);
    carry = next;
  }
}

}  // namespace

extern "C" ZM740_WORDS_STATE void ZM740NetifCopy(void *dst, const void *src, UINT32 length)
{
  UINT8 *to = static_cast<UINT8 *>(dst);
  const UINT8 *from = static_cast<const UINT8 *>(src);
  if (length >= kWordCopyFrom) {
    for (; ZM740Misalignment(to) != 0; --length) *to++ = *from++;
    const UINT32 misalignment = ZM740Misalignment(from);
    // A merge leaves its last source word to the byte copy: it never reads
    // past the source's end, not even within that end's word.
    const UINT32 words = length / kZM740WordBytes - (misalignment != 0 ? 1 : 0);
    ZM740Word *toWords = reinterpret_cast<ZM740Word *>(to);
    switch (misalignment) {
      case 0:
        CopyWords(toWords, from, words);
        break;
      case 1:
        MergeWords<8>(toWords, from, words);
        break;
      case 2:
        MergeWords<16>(toWords, from, words);
        break;
      default:
        MergeWords<24>(toWords, from, words);
        break;
    }
    to += words * kZM740WordBytes;
    from += words * kZM740WordBytes;
    length -= words * kZM740WordBytes;
  }
  while (length-- != 0) *to++ = *from++;
}
