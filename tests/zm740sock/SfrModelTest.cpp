// A host build routes register accesses to a device model instead of fixed addresses.
#define ZM740_SFR_MODEL
#include "ZM740SFR.h"

#include <gtest/gtest.h>

namespace {

alignas(4) volatile UINT8 Registers[SZ_SFR];

}  // namespace

extern "C" volatile void *ZM740SfrModelAddress(UINT32 address)
{
  return &Registers[address - BA_SFR];
}

TEST(SfrModelTest, RegistersLandInTheModelAtTheirOffsets)
{
  R8_UART1_LCR = RB_LCR_DLAB;
  R32_PB_DIR = TXD1;
  EXPECT_EQ(Registers[BA_UART1 + 3 - BA_SFR], RB_LCR_DLAB);
  EXPECT_EQ(*reinterpret_cast<volatile UINT32 *>(&Registers[0xA0]), TXD1);
  Registers[BA_UART1 + 5 - BA_SFR] = RB_LSR_TX_FIFO_EMP;
  EXPECT_EQ(R8_UART1_LSR & RB_LSR_TX_FIFO_EMP, RB_LSR_TX_FIFO_EMP);
}
