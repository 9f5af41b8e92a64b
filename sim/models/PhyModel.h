// The PHY on the MAC's management bus: clause 22 registers 0 and 1 at address 16.
#pragma once

#include "Mii.h"

#include <cstdint>

namespace sim {

struct PhyModel {
  static constexpr std::uint32_t kAddress = 16;
  static constexpr std::uint16_t kControlSpeed100 = MII_BMCR_SPEED_100;
  static constexpr std::uint16_t kControlFullDuplex = MII_BMCR_FULL_DUPLEX;
  static constexpr std::uint16_t kStatusLink = MII_BMSR_LINK;
  static constexpr std::uint16_t kStatusAbilities = MII_BMSR_100TX_FULL | MII_BMSR_100TX_HALF | MII_BMSR_10_FULL |
                                                    MII_BMSR_10_HALF | MII_BMSR_ANEG_ABILITY | MII_BMSR_EXTENDED;

  std::uint16_t control = kControlSpeed100 | kControlFullDuplex;
  std::uint16_t status = kStatusAbilities | kStatusLink;
  // A test's PHY that never ends a management frame: the MAC's read stays busy.
  bool answerWithheld = false;

  bool LinkUp() const { return (status & kStatusLink) != 0; }

  std::uint16_t Read(std::uint32_t address, std::uint32_t reg) const
  {
    if (address != kAddress) return 0xFFFF;  // nobody answers
    if (reg == MII_BMCR) return control;
    if (reg == MII_BMSR) return status;
    return 0;
  }
};

}  // namespace sim
