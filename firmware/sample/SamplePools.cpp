// lwIP's pool entries in use, counted from the pools' free lists: needs no
// statistics, so the chip image counts them as the host build does.
#include "SampleFirmware.h"

#include "lwip/memp.h"
#include "lwip/priv/memp_priv.h"

extern "C" UINT32 SamplePoolEntriesInUse(void)
{
  UINT32 used = 0;
  for (int pool = 0; pool < MEMP_MAX; ++pool) {
    const struct memp_desc *desc = memp_pools[pool];
    UINT32 free = 0;
    for (const struct memp *entry = *desc->tab; entry != nullptr; entry = entry->next) ++free;
    used += desc->num - free;
  }
  return used;
}
