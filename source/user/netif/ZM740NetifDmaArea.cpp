/* On the chip the DMA memory is ordinary RAM. */
#include "ZM740Netif.h"

namespace {

alignas(16) ZM740DmaMemory DmaMemory;

}  // namespace

ZM740DmaMemory *ZM740NetifDmaArea(void)
{
  return &DmaMemory;
}
