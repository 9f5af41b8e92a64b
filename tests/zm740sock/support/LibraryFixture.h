// The socket library initialised on lwIP, with no MAC behind it: enough for
// everything that does not need traffic. Builds for the host and the target.
#pragma once

#include "zm740sock/zm740sock.h"
#include "ZM740SockLwip.h"

#include <gtest/gtest.h>

#include <cstdint>

extern const std::uint8_t kDeviceIp[4];
extern const std::uint8_t kPeerIp[4];

// Bits 0-4 slots, 5-8 receive entries, 9-12 transmit entries, 13 ping.
constexpr std::uint32_t kEightSockets = 8 | (4 << 5) | (2 << 9) | (1 << 13);

class LibraryFixture : public ::testing::Test {
 public:
  static ZM740SocketRecord Template(std::uint32_t protocol, std::uint16_t localPort, const std::uint8_t *remote,
                                    std::uint16_t remotePort, std::uint8_t *ring = nullptr, std::uint32_t size = 0);

 protected:
  void SetUp() override { Start(kEightSockets); }
  virtual void Start(std::uint32_t config, std::uint32_t cfgFlags = 0);
};
