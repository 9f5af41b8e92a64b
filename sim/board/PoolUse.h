// lwIP's pool entries in use, from its statistics (on in the host build).
#pragma once

namespace board {

// The sum of `used` over every memp pool, the pbuf pool being one of them.
// Firmware thread.
unsigned PoolEntriesInUse();

}  // namespace board
