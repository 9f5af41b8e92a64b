#include "ZM740GlobalBits.h"

#include "zm740sock/zm740sock.h"

namespace {

// The core has no exclusive loads: a swap tells whether the interrupt changed
// the word since it was read, and any bit it set is put back in the next try.
void Update(UINT32 set, UINT32 clear)
{
  volatile UINT32 *word = &ZM740Inf.GlobalInt;
  UINT32 raisedMeanwhile = 0;
  for (;;) {
    const UINT32 seen = *word;
    const UINT32 wanted = ((seen | raisedMeanwhile | set) & ~clear);
    const UINT32 replaced = ZM740SwapWord(word, wanted);
    if (replaced == seen) return;
    raisedMeanwhile |= replaced & ~seen;
  }
}

}  // namespace

void ZM740GlobalIntRaise(UINT32 bits)
{
  Update(bits, 0);
}

void ZM740GlobalIntClear(UINT32 bits)
{
  Update(0, bits);
}

#if defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH < 6
// SWP exists only in the ARM instruction set.
__attribute__((target("arm"), noinline)) UINT32 ZM740SwapWord(volatile UINT32 *word, UINT32 value)
{
  UINT32 previous;
  __asm__ volatile("swp %0, %1, [%2]" : "=&r"(previous) : "r"(value), "r"(word) : "memory");
  return previous;
}
#else
UINT32 ZM740SwapWord(volatile UINT32 *word, UINT32 value)
{
  return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
}
#endif
