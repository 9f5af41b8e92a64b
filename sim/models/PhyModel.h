// The PHY on the MAC's management bus: clause 22 registers 0 and 1 at address 16.
#pragma once

#include <cstdint>

namespace sim {

struct PhyModel {
  static constexpr std::uint32_t kAddress = 16;
  static constexpr std::uint16_t kControlSpeed100 = 0x2000;
  static constexpr std::uint16_t kControlFullDuplex = 0x0100;
  static constexpr std::uint16_t kStatusLink = 0x0004;
  static constexpr std::uint16_t kStatusAbilities = 0x7809;

  std::uint16_t control = kControlSpeed100 | kControlFullDuplex;
  std::uint16_t status = kStatusAbilities | kStatusLink;

  std::uint16_t Read(std::uint32_t address, std::uint32_t reg) const
  {
    if (address != kAddress) return 0xFFFF;  // nobody answers
    if (reg == 0) return control;
    if (reg == 1) return status;
    return 0;
  }
};

}  // namespace sim
