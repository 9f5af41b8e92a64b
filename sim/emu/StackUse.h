// Each processor mode's deepest stack use since reset, read from RAM after a
// run: the chip's start-up code paints the stacks and maps them
// (firmware/chip/StackMap.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct StackUse {
  const char *mode;
  std::uint32_t deepest;  // bytes below the top no longer painted
  std::uint32_t reserve;  // bytes
};

// From the top of RAM down (SVC first); empty when the image left no map of
// its stacks (one with start-up code of its own).
std::vector<StackUse> ReadStackUse();
// "SVC 976 of 1840 bytes, IRQ 160 of 384 bytes, ..."
std::string DescribeStackUse(const std::vector<StackUse> &stacks);

}  // namespace emu
