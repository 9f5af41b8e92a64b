// UART1's model on its own: its registers written and read as the bus would,
// its clock set by the test.
#include "ChipMemory.h"
#include "SYSFREQ.h"
#include "UartModel.h"
#include "ZM740SFR.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t kThr = BA_UART1 + 0;
constexpr std::uint32_t kDll = BA_UART1 + 0;
constexpr std::uint32_t kDlm = BA_UART1 + 1;
constexpr std::uint32_t kIer = BA_UART1 + 1;
constexpr std::uint32_t kLcr = BA_UART1 + 3;
constexpr std::uint32_t kLsr = BA_UART1 + 5;
constexpr std::uint8_t kLineEmpty = 0x60;  // holding register and shifter both empty
constexpr std::uint8_t kLine8N1 = 0x03;

// The divisor a firmware programs for `baud` at the system clock, rounded.
constexpr std::uint16_t DivisorFor(std::uint32_t baud)
{
  return static_cast<std::uint16_t>((FREQ_SYS + 8 * baud) / (16 * baud));
}

class UartModelTest : public testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(sim::MapChipMemory());
    for (std::uint32_t offset = 0; offset < 8; ++offset) *sim::ChipBytes(BA_UART1 + offset) = 0;
    uart.SetClock([](void *now) { return *static_cast<std::uint64_t *>(now); }, &now);
    uart.SetSink([](std::uint8_t byte, void *out) { static_cast<std::string *>(out)->push_back(char(byte)); },
                 &terminal);
  }

  void Write(std::uint32_t address, std::uint8_t value)
  {
    *sim::ChipBytes(address) = value;
    uart.AfterWrite(address);
  }
  std::uint8_t Read(std::uint32_t address)
  {
    uart.BeforeRead(address);
    const std::uint8_t value = *sim::ChipBytes(address);
    uart.AfterRead(address);
    return value;
  }
  void SetLine(std::uint16_t divisor, std::uint8_t lineControl)
  {
    Write(kLcr, RB_LCR_DLAB);
    Write(kDll, divisor & 0xFF);
    Write(kDlm, divisor >> 8);
    Write(kLcr, lineControl);
  }
  std::uint8_t StatusAt(std::uint64_t when)
  {
    now = when;
    return Read(kLsr);
  }

  sim::RegisterLog log;
  sim::UartModel uart{log};
  std::uint64_t now = 0;
  std::string terminal;
};

TEST_F(UartModelTest, TheBaudGeneratorRunsOnTheChipsSystemClock)
{
  EXPECT_EQ(sim::UartModel::kSystemClockHz, FREQ_SYS);
}

TEST_F(UartModelTest, CharacterTimeFollowsTheDivisorAndTheLineControl)
{
  const struct {
    std::uint16_t divisor;
    std::uint8_t lineControl;
    std::uint64_t ns;
    const char *what;
  } cases[] = {
      {DivisorFor(115200), kLine8N1, 86400, "115,200 baud (115,741 at divisor 54), 10 bits"},
      {DivisorFor(9600), kLine8N1, 1041600, "9600 baud (9,601 at divisor 651), 10 bits"},
      {49, kLine8N1, 78400, "divisor 49: 127,551 baud"},
      {1, kLine8N1, 1600, "the fastest: 6.25 Mbaud"},
      {0xFFFF, kLine8N1, 104856000, "the slowest: both latch bytes"},
      {54, 0x0E, 95040, "7 data bits, parity, 2 stop bits: 11 bits"},
      {54, 0x09, 77760, "6 data bits, parity, 1 stop bit: 9 bits"},
      {54, 0x04, 64800, "5 data bits, 1.5 stop bits: 7.5 bits"},
      {0, kLine8N1, sim::UartModel::kNever, "divisor 0: the baud generator stopped"},
  };
  EXPECT_EQ(DivisorFor(115200), 54);
  EXPECT_EQ(DivisorFor(9600), 651);
  for (const auto &c : cases) {
    SetLine(c.divisor, c.lineControl);
    EXPECT_EQ(uart.CharacterNs(), c.ns) << c.what;
  }
}

TEST_F(UartModelTest, TheLineStatusShowsTheTransmitterBusyForEachCharacterInTurn)
{
  SetLine(DivisorFor(115200), kLine8N1);
  EXPECT_EQ(StatusAt(1000), kLineEmpty) << "nothing sent yet";
  Write(kThr, 'a');
  EXPECT_EQ(StatusAt(1000), 0);
  EXPECT_EQ(StatusAt(1000 + 86399), 0);
  EXPECT_EQ(StatusAt(1000 + 86400), kLineEmpty);
  // Written at once, the second follows the first on the line.
  now = 200000;
  Write(kThr, 'b');
  Write(kThr, 'c');
  EXPECT_EQ(StatusAt(200000 + 2 * 86400 - 1), 0);
  EXPECT_EQ(StatusAt(200000 + 2 * 86400), kLineEmpty);
  EXPECT_EQ(terminal, "abc");
}

TEST_F(UartModelTest, WithoutADivisorAWrittenByteNeverLeaves)
{
  EXPECT_EQ(StatusAt(0), kLineEmpty) << "the transmitter is empty from reset";
  Write(kThr, 'a');
  EXPECT_EQ(StatusAt(1000000000000), 0);
  EXPECT_TRUE(uart.Busy());
}

TEST_F(UartModelTest, WithheldTheEmptyStatusNeverShowsUntilReleased)
{
  SetLine(DivisorFor(115200), kLine8N1);
  uart.WithholdEmpty(true);
  EXPECT_EQ(StatusAt(0), 0) << "withheld with nothing sent";
  Write(kThr, 'a');
  EXPECT_EQ(StatusAt(1000000000), 0);
  EXPECT_EQ(terminal, "a") << "the byte still goes out";
  uart.WithholdEmpty(false);
  EXPECT_EQ(StatusAt(1000000000), kLineEmpty);
}

// The latch shares its addresses with the holding and interrupt enable
// registers: neither disturbs it, and each reads back as written.
TEST_F(UartModelTest, TheDivisorLatchKeepsItsBytesApartFromTheRegistersItShares)
{
  SetLine(DivisorFor(115200), kLine8N1);
  Write(kIer, RB_IER_TXD_EN);
  Write(kThr, 'x');
  EXPECT_EQ(uart.CharacterNs(), 86400u);
  EXPECT_EQ(Read(kIer), RB_IER_TXD_EN);
  Write(kLcr, RB_LCR_DLAB | kLine8N1);
  EXPECT_EQ(Read(kDll), 54);
  EXPECT_EQ(Read(kDlm), 0);
  EXPECT_EQ(terminal, "x") << "a latch write reached the terminal";
}

// A chip reset stops the baud generator again: the IAP and the application
// each program the divisor after it.
TEST_F(UartModelTest, AChipResetStopsTheBaudGeneratorAndEmptiesTheLine)
{
  SetLine(DivisorFor(115200), kLine8N1);
  uart.Receive("typed");
  Write(kThr, 'a');
  uart.Reset();
  EXPECT_EQ(uart.CharacterNs(), sim::UartModel::kNever);
  EXPECT_EQ(StatusAt(0) & kLineEmpty, kLineEmpty) << "the byte under way left with the reset";
  EXPECT_EQ(StatusAt(0) & RB_LSR_DATA_RDY, 0) << "typed bytes outlived the reset";
}

}  // namespace
