// Configuration, initialisation and the frame's small services.
#include "LibraryFixture.h"

#include <cstring>

namespace {

// A configuration word and the settings it must decode to. The other tests here cover what
// initialisation resets, the clock, the address text and the copied configuration record.
struct Decoding {
  std::uint32_t word;
  std::uint8_t sockets, rxEntries, txEntries, ping;
  std::uint32_t tuneA, tuneB, modeFlags;
};

const Decoding kDecodings[] = {
    {0x02003FFF, 31, 15, 15, 1, 0, 0, 2}, {0xFE003FFF, 31, 15, 15, 1, 0, 0, 2},  // bits 26-31 are ignored
    {0x00180000, 0, 0, 0, 0, 0, 150, 0},  {0x01FFC000, 0, 0, 0, 0, 31, 1550, 1}, {0x00000000, 0, 0, 0, 0, 0, 0, 0},
};

class ConfigTest : public LibraryFixture {};

TEST_F(ConfigTest, DecodesTheConfigurationWord)
{
  for (const Decoding &d : kDecodings) {
    Start(d.word);
    SCOPED_TRACE(d.word);
    EXPECT_EQ(SocketNum, d.sockets);
    EXPECT_EQ(RxQueueEntries, d.rxEntries);
    EXPECT_EQ(TxQueueEntries, d.txEntries);
    EXPECT_EQ(PingEnable, d.ping);
    EXPECT_EQ(ZM740Inf.StackTuneA, d.tuneA);
    EXPECT_EQ(ZM740Inf.StackTuneB, d.tuneB);
    EXPECT_EQ(ZM740Inf.ModeFlags, d.modeFlags);
    EXPECT_EQ(ZM740Inf.Ready, 1u);
  }
}

TEST_F(ConfigTest, InitRestoresKeepAliveSettings)
{
  // Spoiled first, so that the values below can only come from Start.
  KeepLiveCfg = {1, 2, 3};
  Start(kEightSockets);
  EXPECT_EQ(KeepLiveCfg.KeepIdle, 20000u);
  EXPECT_EQ(KeepLiveCfg.KeepInterval, 15000u);
  EXPECT_EQ(KeepLiveCfg.KeepCount, 9u);
}

TEST_F(ConfigTest, TimeIsrAdvancesTheClock)
{
  // The difference is checked, so the test does not depend on where the clock stands.
  const std::uint32_t before = LocalTime;
  ZM740NET_TimeIsr(7);
  ZM740NET_TimeIsr(5);
  EXPECT_EQ(LocalTime - before, 12u);
}

TEST_F(ConfigTest, AddressTextBothWays)
{
  std::uint8_t address[5] = {};
  EXPECT_EQ(ZM740NET_Aton("10.1.2.3", address + 1), 0);  // any alignment
  const std::uint8_t expected[5] = {0, 10, 1, 2, 3};
  EXPECT_EQ(std::memcmp(address, expected, 5), 0);
  EXPECT_EQ(ZM740NET_Aton("10.1.2.x", address + 1), 1);

  const std::uint8_t unaligned[5] = {0, 192, 168, 1, 10};
  // The pointer is kept across the second call on purpose: a caller that needs the text longer
  // must copy it before converting another address.
  const char *text = ZM740NET_Ntoa(unaligned + 1);
  EXPECT_STREQ(text, "192.168.1.10");
  const std::uint8_t other[4] = {10, 0, 0, 1};
  EXPECT_EQ(ZM740NET_Ntoa(other), text);  // one buffer, overwritten
  EXPECT_STREQ(text, "10.0.0.1");
  EXPECT_EQ(ZM740NET_GetVer(), 6);
}

TEST_F(ConfigTest, ConfigLibCopiesTheRecord)
{
  const ZM740CfgRecord cfg = {1500, 1000, 7, 8, CFG_RING_BLOCK_COPY};
  EXPECT_EQ(ZM740NET_ConfigLIB(&cfg), NET_OK);
  EXPECT_EQ(std::memcmp(&ZM740Cfg, &cfg, sizeof cfg), 0);
}

}  // namespace
