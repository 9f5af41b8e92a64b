#include "Debug.h"
#include "DebugUartFixture.h"
#include "ZM740SFR.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DebugUart = DebugUartFixture;

TEST_F(DebugUart, InitWritesTheUartThenSetsThePins)
{
  R32_PB_SMT = 0x00000001;
  R32_PB_PD = 0x00000C01;
  R32_PB_DIR = 0x00000400;
  models->log.Clear();
  Uart_Debug_Init();
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {BA_UART1 + 3, 0x80},     {BA_UART1 + 7, 1},        {BA_UART1 + 1, 0},    {BA_UART1 + 0, 54},
      {BA_UART1 + 3, 0x03},     {BA_UART1 + 2, 0xC7},     {BA_UART1 + 1, 0x40}, {0x004000BC, 0x00000C01},
      {0x004000B4, 0x00000801}, {0x004000A0, 0x00000C00},
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (std::size_t i = 0; i < models->log.size(); ++i) seen.emplace_back(models->log[i].address, models->log[i].value);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(terminal.empty()) << "the divisor byte went out with the latch open";
}

// A terminal's receiver takes a few percent of error in the rate; 8N1 is ten bits a character.
TEST_F(DebugUart, InitSetsTheLineTo115200BaudWithinOnePercent)
{
  Uart_Debug_Init();
  const double baud = 10 * 1e9 / static_cast<double>(models->uart.CharacterNs());
  EXPECT_NEAR(baud, 115200, 1152) << models->uart.CharacterNs() << " ns a character";
}

TEST_F(DebugUart, FputcSendsTheLowByteAloneAndReturnsItsArgument)
{
  Uart_Debug_Init();
  EXPECT_EQ(fputc('\n', stdout), '\n');
  FILE *ignored = reinterpret_cast<FILE *>(&terminal);  // never looked at
  // 0x141 has the low byte 0x41, which is 'A'; the return value keeps the upper bits.
  EXPECT_EQ(fputc(0x141, ignored), 0x141);
  EXPECT_EQ(terminal, std::string("\nA"));
}

TEST_F(DebugUart, FputcReturnsOnlyOnceItsCharacterHasLeftTheLine)
{
  Uart_Debug_Init();
  const std::uint64_t characterNs = models->uart.CharacterNs();
  for (const char c : std::string("ab\n")) {
    const std::uint64_t start = now;
    fputc(c, stdout);
    // The write is a look, and so is every status read: the last one found the line free.
    EXPECT_GE(now - start, characterNs + stepNs) << "fputc returned while its character was still going out";
    EXPECT_LE(now - start, characterNs + 2 * stepNs) << "fputc went on waiting after the line was free";
  }
  EXPECT_EQ(terminal, "ab\n");
}

TEST_F(DebugUart, PrintfThroughAStreamOverFputcReachesTheTerminalUnchanged)
{
  Uart_Debug_Init();
  for (const char *c = "ok 1\r\n"; *c != '\0'; ++c) fputc(*c, stdout);
  EXPECT_EQ(terminal, "ok 1\r\n");
}

// The UART never shows its transmitter empty: fputc waits for as long as
// that lasts, here 20 s of line time (its release is the test's, not fputc's).
class WithheldUart : public DebugUartFixture {
 protected:
  static constexpr std::uint64_t kWithheldLooks = 20000;
  void Looked() override
  {
    if (looks == kWithheldLooks) {
      models->uart.WithholdEmpty(false);
      released = true;
    }
  }
  bool released = false;
};

TEST_F(WithheldUart, FputcWaitsForAsLongAsTheUartWithholdsItsEmptyStatus)
{
  Uart_Debug_Init();
  stepNs = 1000000;
  models->uart.WithholdEmpty(true);
  fputc('x', stdout);
  EXPECT_TRUE(released) << "fputc returned after " << looks << " looks, the UART still busy";
  EXPECT_GE(now, kWithheldLooks * stepNs);
  EXPECT_EQ(terminal, "x");
}

}  // namespace
