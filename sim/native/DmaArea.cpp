// On the board the DMA memory is the start of the mapped chip RAM.
#include "ChipMemory.h"
#include "ZM740Netif.h"
#include "ZM740SFR.h"

static_assert(sizeof(ZM740DmaMemory) <= SZ_RAM, "the DMA memory fits the chip's RAM");

ZM740DmaMemory *ZM740NetifDmaArea(void)
{
  return reinterpret_cast<ZM740DmaMemory *>(static_cast<std::uintptr_t>(BA_RAM));
}
