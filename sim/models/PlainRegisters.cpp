#include "PlainRegisters.h"

#include "ChipMemory.h"

namespace sim {

void PlainRegisters::AfterWrite(std::uint32_t address)
{
  const std::uint32_t word = address & ~3u;
  log_.Add(word, *ChipWord(word));
}

}  // namespace sim
