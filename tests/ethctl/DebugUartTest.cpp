#include "Debug.h"
#include "TrappedModels.h"
#include "ZM740SFR.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DebugUart : public ::testing::Test {
 protected:
  void SetUp() override
  {
    models = sim::StartTrappedModels();
    ASSERT_NE(models, nullptr);
    models->uart.SetSink(
        [](std::uint8_t byte, void *out) { static_cast<std::string *>(out)->push_back(static_cast<char>(byte)); },
        &terminal);
    models->log.Clear();
  }
  void TearDown() override
  {
    if (models != nullptr) models->uart.SetSink(nullptr, nullptr);
  }

  sim::DeviceModels *models = nullptr;
  std::string terminal;
};

TEST_F(DebugUart, InitWritesTheUartThenSetsThePins)
{
  R32_PB_SMT = 0x00000001;
  R32_PB_PD = 0x00000C01;
  R32_PB_DIR = 0x00000400;
  models->log.Clear();
  Uart_Debug_Init();
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {BA_UART1 + 3, 0x80},     {BA_UART1 + 7, 1},        {BA_UART1 + 1, 0},    {BA_UART1 + 0, 49},
      {BA_UART1 + 3, 0x03},     {BA_UART1 + 2, 0xC7},     {BA_UART1 + 1, 0x40}, {0x004000BC, 0x00000C01},
      {0x004000B4, 0x00000801}, {0x004000A0, 0x00000C00},
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (std::size_t i = 0; i < models->log.size(); ++i) seen.emplace_back(models->log[i].address, models->log[i].value);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(terminal.empty()) << "the divisor byte went out with the latch open";
}

TEST_F(DebugUart, FputcSendsTheLowByteAloneAndReturnsItsArgument)
{
  Uart_Debug_Init();
  EXPECT_EQ(fputc('\n', stdout), '\n');
  FILE *ignored = reinterpret_cast<FILE *>(&terminal);  // never looked at
  EXPECT_EQ(fputc(0x141, ignored), 0x141);
  EXPECT_EQ(terminal, std::string("\nA"));
}

TEST_F(DebugUart, FputcReturnsOnlyOnceItsCharacterHasLeftTheTransmitter)
{
  Uart_Debug_Init();
  for (const char c : std::string("ab\n")) {
    const unsigned readsBefore = models->uart.StatusReads();
    fputc(c, stdout);
    EXPECT_FALSE(models->uart.Busy()) << "fputc returned while its character was still going out";
    // Each busy read and the one that found the transmitter free again.
    EXPECT_EQ(models->uart.StatusReads() - readsBefore, sim::UartModel::kBusyReads + 1);
  }
  EXPECT_EQ(terminal, "ab\n");
}

TEST_F(DebugUart, PrintfThroughAStreamOverFputcReachesTheTerminalUnchanged)
{
  Uart_Debug_Init();
  for (const char *c = "ok 1\r\n"; *c != '\0'; ++c) fputc(*c, stdout);
  EXPECT_EQ(terminal, "ok 1\r\n");
}

}  // namespace
