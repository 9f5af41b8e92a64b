// The C headers' copies of the flash slots (the application's, the staging
// slot the upgrade service writes and the boot loader reads) against
// zm740-slots.ld, which lays them out.
#include "ApplicationSlot.h"
#include "SlotsScript.h"
#include "StagingSlot.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t Script(const char *name)
{
  std::uint32_t value = 0;
  EXPECT_TRUE(SlotsScriptValue(name, &value));
  return value;
}

TEST(IapSlotsTest, TheApplicationSlotIsTheScripts)
{
  EXPECT_EQ(APPLICATION_SLOT, Script("APP_SLOT"));
  EXPECT_EQ(APPLICATION_SLOT_END, Script("LIB_SLOT")) << "the application ends where the Lib slot starts";
}

TEST(IapSlotsTest, TheStagingSlotLiesPastTheMergedSlotsInFlash)
{
  EXPECT_GE(STAGE_SLOT, Script("LIB_END"));
  EXPECT_LE(STAGE_SLOT + STAGE_SLOT_BYTES, Script("FLASH_BYTES"));
  EXPECT_EQ(STAGE_SLOT % BOARD_FLASH_SECTOR_BYTES, 0u) << "its state sector is one of the flash's";
}

}  // namespace
