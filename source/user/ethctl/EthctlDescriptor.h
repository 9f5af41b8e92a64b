/* Descriptor words in memory shared with the MAC's DMA: every access is a
 * fresh volatile load or store. */
#ifndef ETHCTLDESCRIPTOR_H
#define ETHCTLDESCRIPTOR_H

#include <stdint.h>
#include "ethctl.h"

static inline volatile UINT32 *EthctlWord(UINT32 address)
{
  return (volatile UINT32 *)(uintptr_t)address;
}

static inline volatile UINT32 *EthctlDes(UINT32 descriptor, UINT32 word)
{
  return EthctlWord(descriptor + word);
}

#endif
