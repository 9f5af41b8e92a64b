/*
 * Adds up lwIP's per-pool used counters, so that entries of different sizes count alike.
 */
#include "PoolUse.h"

#include "lwip/memp.h"
#include "lwip/stats.h"

static_assert(LWIP_STATS && MEMP_STATS, "the board counts pool use through lwIP's statistics");

namespace board {

unsigned PoolEntriesInUse()
{
  unsigned used = 0;
  for (int pool = 0; pool < MEMP_MAX; ++pool) used += lwip_stats.memp[pool]->used;
  return used;
}

}  // namespace board
