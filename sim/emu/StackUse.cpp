#include "StackUse.h"

#include "ChipMap.h"
#include "ChipMemory.h"
#include "StackMap.h"

#include <cstdint>

namespace emu {

namespace {

constexpr std::uint32_t kMapAddress = kRamBase + kRamSize - STACK_MAP_BYTES;
const char *ModeName(int stack)
{
  switch (stack) {
    case STACK_UND:
      return "UND";
    case STACK_ABT:
      return "ABT";
    case STACK_FIQ:
      return "FIQ";
    case STACK_IRQ:
      return "IRQ";
    default:
      return "SVC";
  }
}

std::uint32_t MapWord(int word)
{
  return *sim::ChipWord(kMapAddress + 4u * static_cast<std::uint32_t>(word));
}

// Bounds that lie in RAM, rise and end at the map: anything else is not a map.
bool MapHolds(const std::uint32_t (&bounds)[STACK_MODES + 1])
{
  if (MapWord(STACK_MAP_MAGIC_WORD) != STACK_MAP_MAGIC) return false;
  if (bounds[0] < kRamBase || bounds[STACK_MODES] != kMapAddress) return false;
  for (int i = 0; i <= STACK_MODES; ++i) {
    if (bounds[i] % 4 != 0) return false;
    if (i > 0 && bounds[i] < bounds[i - 1]) return false;
  }
  return true;
}

std::uint32_t DeepestUse(std::uint32_t limit, std::uint32_t top)
{
  std::uint32_t lowestUsed = limit;
  while (lowestUsed < top && *sim::ChipWord(lowestUsed) == STACK_PAINT) lowestUsed += 4;
  return top - lowestUsed;
}

}  // namespace

std::vector<StackUse> ReadStackUse()
{
  std::uint32_t bounds[STACK_MODES + 1];
  bounds[0] = MapWord(STACK_MAP_LIMIT_WORD);
  for (int stack = 0; stack < STACK_MODES; ++stack) bounds[stack + 1] = MapWord(STACK_MAP_TOP_WORD(stack));
  std::vector<StackUse> stacks;
  if (!MapHolds(bounds)) return stacks;
  for (int stack = STACK_MODES - 1; stack >= 0; --stack)
    stacks.push_back(
        {ModeName(stack), DeepestUse(bounds[stack], bounds[stack + 1]), bounds[stack + 1] - bounds[stack]});
  return stacks;
}

std::string DescribeStackUse(const std::vector<StackUse> &stacks)
{
  std::string text;
  for (const StackUse &stack : stacks) {
    if (!text.empty()) text += ", ";
    text += std::string(stack.mode) + " " + std::to_string(stack.deepest) + " of " + std::to_string(stack.reserve) +
            " bytes";
  }
  return text;
}

}  // namespace emu
