#include "DeviceModels.h"

#include "BoardRegisters.h"
#include "ChipMemory.h"
#include "ZM740SFR.h"

#include <utility>

namespace sim {

namespace {

constexpr std::uint32_t kPortPage = BA_SFR;
constexpr std::uint32_t kMacPage = BA_ETH;
constexpr std::uint32_t kUartPage = BA_UART1 & ~0xFFFu;

}  // namespace

std::array<RegisterPage, 3> DeviceModels::Pages()
{
  return {{{kPortPage, &ports}, {kMacPage, &mac}, {kUartPage, &uart}}};
}

std::array<BusPage, 3> DeviceModels::BusPages()
{
  return {{{BA_TICK, &tick}, {BA_FLASHCTL, &flashController}, {BA_RESETCTL, &resetControl}}};
}

// Through the MAC's registers, as its reset input would: events off, then
// the MAC's own reset, which stops both DMA engines.
void DeviceModels::ResetChip()
{
  const std::pair<std::uint32_t, std::uint32_t> writes[] = {{BA_ETH + ETH_INT_ENABLE, 0},
                                                            {BA_ETH + ETH_MAC_CTRL, RB_ETH_RESET}};
  for (const auto &[address, value] : writes) {
    *ChipWord(address) = value;
    mac.AfterWrite(address);
  }
  tick.Reset();
  uart.Reset();
  flashController.Reset();
}

}  // namespace sim
