// A flash that refuses an erase or a program while an upload is staged: the
// client is told which operation failed and where, nothing is pending, the
// chip is not reset, and the next upload is taken once the flash works.
#include "UpgradeFixture.h"

#include "ApplicationSlot.h"
#include "RamFlash.h"
#include "StagingSlot.h"
#include "TftpPacket.h"

namespace {

struct FlashFailureCase {
  const char *name;
  sim::RamFlashFault fault;
  const char *text;
};

void PrintTo(const FlashFailureCase &c, std::ostream *out)
{
  *out << c.name;
}

class FlashFailureTest : public UpgradeFixture, public ::testing::WithParamInterface<FlashFailureCase> {};

TEST_P(FlashFailureTest, AnsweredWithTheOperationAndItsAddress)
{
  const FlashFailureCase &c = GetParam();
  const Bytes upload = UpgradeUpload(APPLICATION_SLOT + 0x3000);
  sim::RamFlashFaulty() = c.fault;
  TftpClient &client = NewClient(3000);
  const Outcome outcome = Upload(client, upload);
  EXPECT_FALSE(outcome.acknowledgedAll);
  EXPECT_EQ(outcome.errorCode, kTftpNotDefined);
  EXPECT_EQ(outcome.errorText, c.text);

  Run(6000);
  EXPECT_FALSE(MarkedPending());
  EXPECT_EQ(sim::RamFlashCalls().resets, 0u);
  EXPECT_TRUE(OutsideTheSlotUntouched());
  sim::RamFlashFaulty() = {};
  client.heard.clear();
  EXPECT_TRUE(Upload(client, upload).acknowledgedAll) << "ready again";
  EXPECT_TRUE(MarkedPending());
}

using Fault = sim::RamFlashFault;

INSTANTIATE_TEST_SUITE_P(
    FlashFailures, FlashFailureTest,
    ::testing::Values(
        FlashFailureCase{
            "stateSectorErase", {Fault::kErase, STAGE_STATE}, "cannot erase the staging slot at 0x00080000"},
        FlashFailureCase{
            "headerProgram", {Fault::kProgram, STAGE_STATE}, "cannot program the staging slot at 0x00080000"},
        FlashFailureCase{"imageSectorErase",
                         {Fault::kErase, STAGE_IMAGE + 2 * BOARD_FLASH_SECTOR_BYTES + 8},
                         "cannot erase the staging slot at 0x00083000"},
        FlashFailureCase{
            "imageProgram", {Fault::kProgram, STAGE_IMAGE}, "cannot program the staging slot at 0x00081000"},
        FlashFailureCase{"pendingMark",
                         {Fault::kProgram, STAGE_STATE + STAGE_PENDING_OFFSET},
                         "cannot program the staging slot at 0x00080010"}),
    CaseName<FlashFailureCase>);

}  // namespace
