#include "DeviceModels.h"

#include "ZM740SFR.h"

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

}  // namespace sim
