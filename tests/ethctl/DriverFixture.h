// The MAC driver on the virtual board: chip memory mapped, the driver set up
// over DMA memory in chip RAM, the register log cleared. Interrupts are not
// connected: tests step the MAC model and call the interrupt routine.
#pragma once

#include "EthctlDescriptor.h"
#include "EthctlRegs.h"
#include "TrappedModels.h"
#include "ZM740NetifEthctl.h"
#include "ethctl.h"
#include "zm740sock/zm740sock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Sends `frame` through the port as lwIP hands it over: a chain of pbufs of
// the given lengths, the last one taking the rest (one pbuf when none given).
void TransmitChain(const ZM740MacPort *port, const std::vector<std::uint8_t> &frame,
                   const std::vector<std::size_t> &pieces = {});

class DriverFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kRxBufSize = 1536;

  void SetUp() override;
  void TearDown() override;

  // Sets the driver up with `txCount` transmit descriptors and opens it.
  void Open(std::uint32_t txCount = 4, std::uint32_t rxBufSize = kRxBufSize);
  std::uint32_t TxDescriptor(std::uint32_t i) const { return static_cast<std::uint32_t>(TX_DESC_ADDR) + 16 * i; }
  std::uint32_t RxDescriptor() const { return static_cast<std::uint32_t>(RX_DESC_ADDR); }
  static std::uint32_t Word(std::uint32_t descriptor, std::uint32_t offset) { return *EthctlDes(descriptor, offset); }
  // The register writes since the last clear, as (offset in the MAC block or address, value).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> MacWrites() const;
  std::uint32_t TxBuffer() const;
  // The frame path's counters as they stand.
  static ZM740FrameCounters Counters();
  // The chip's clock for tests with the MAC model's DMA in a thread, at a
  // tenth of real time: a loaded host that starves that thread for a while
  // must not pass for a MAC that never sends (given up after 50 ms).
  static void StartSlowClock();

  sim::DeviceModels *models = nullptr;
  std::vector<std::vector<std::uint8_t>> sent;
  static std::vector<std::uint32_t> delivered;  // rx_len at each call of the receive handler
  static std::vector<std::uint8_t> lastFrame;
  static void Handler(ETHCTL_DEVICE *device);

 private:
  static void Collect(const std::uint8_t *frame, std::size_t length, void *self);
};
