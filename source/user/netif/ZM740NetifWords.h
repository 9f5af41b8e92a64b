/* What the payload copy and checksum share (C++, inside the layer): word
 * access to byte data and the state their bulk loops run in. */
#ifndef ZM740NETIFWORDS_H
#define ZM740NETIFWORDS_H

#include "ZM740BAS.h"

#include <stdint.h>

/* A word of byte data: loads and stores of it may alias any other type. */
typedef UINT32 __attribute__((may_alias)) ZM740Word;
typedef UINT16 __attribute__((may_alias)) ZM740Halfword;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word's low bits hold its lowest address");

/* On the chip the bulk loops are ARM code (load- and store-multiple, shifted
 * operands, add with carry), called from Thumb code; elsewhere C. */
#if defined(__arm__) && defined(__ARM_ARCH_ISA_ARM)
#define ZM740_WORDS_IN_ARM_STATE 1
#define ZM740_WORDS_STATE        __attribute__((target("arm")))
#else
#define ZM740_WORDS_IN_ARM_STATE 0
#define ZM740_WORDS_STATE
#endif

constexpr UINT32 kZM740WordBytes = 4;
/* Words a bulk loop moves per pass: one load-multiple of eight registers. */
constexpr UINT32 kZM740BlockWords = 8;

/* Bytes `p` lies past a word boundary. */
inline UINT32 ZM740Misalignment(const void *p)
{
  return static_cast<UINT32>(reinterpret_cast<uintptr_t>(p)) & (kZM740WordBytes - 1);
}

#endif
