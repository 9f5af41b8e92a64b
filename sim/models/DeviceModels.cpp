#include "DeviceModels.h"

#include "BoardRegisters.h"
#include "ZM740SFR.h"

namespace sim {

namespace {

constexpr std::uint32_t kPortPage = BA_SFR;
constexpr std::uint32_t kMacPage = BA_ETH;
constexpr std::uint32_t kUartPage = BA_UART1 & ~0xFFFu;
constexpr std::uint32_t kTickPage = BA_TICK;

}  // namespace

std::array<RegisterPage, 4> DeviceModels::Pages()
{
  return {{{kPortPage, &ports}, {kMacPage, &mac}, {kUartPage, &uart}, {kTickPage, &tick}}};
}

}  // namespace sim
