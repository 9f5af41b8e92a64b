// Target test runs have no MAC: ZM740NET_Init opens none, and its interrupt
// routine finds nothing to report.
#include "ZM740Netif.h"

extern "C" const ZM740MacPort *ZM740NetifDefaultPort(void)
{
  return nullptr;
}

extern "C" void ethctl_isr(UINT32) {}
