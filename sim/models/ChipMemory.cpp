#include "ChipMemory.h"

#include "ZM740SFR.h"

#include <sys/mman.h>

namespace sim {

namespace {

bool MapAt(std::uintptr_t address, std::size_t size)
{
  void *where = reinterpret_cast<void *>(address);
  void *got = mmap(where, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == MAP_FAILED) return false;
  if (got != where) {  // kernels before 4.17 take the flag as a hint
    munmap(got, size);
    return false;
  }
  return true;
}

}  // namespace

bool MapChipMemory()
{
  static const bool mapped = MapAt(BA_SFR, SZ_SFR) && MapAt(BA_RAM, SZ_RAM);
  return mapped;
}

}  // namespace sim
