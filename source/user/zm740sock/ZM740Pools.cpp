/* lwIP's pool entries in use, for a firmware that checks that everything it
 * used came back. */
#include "zm740sock/zm740sock.h"

#include "lwip/memp.h"
#include "lwip/priv/memp_priv.h"
#include "lwip/stats.h"

extern "C" UINT32 ZM740NET_PoolEntriesInUse(void)
{
  UINT32 used = 0;
  for (int pool = 0; pool < MEMP_MAX; ++pool) {
#if MEMP_MEM_MALLOC
    // Pools taken from the heap (sanitizer builds) keep no free lists.
    used += lwip_stats.memp[pool]->used;
#else
    // The free lists need no statistics: the chip image counts as the host does.
    const struct memp_desc *desc = memp_pools[pool];
    UINT32 free = 0;
    for (const struct memp *entry = *desc->tab; entry != nullptr; entry = entry->next) ++free;
    used += desc->num - free;
#endif
  }
  return used;
}
