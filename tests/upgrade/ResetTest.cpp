// The reset after an upload is staged: the staged line goes through the
// application's output, which drains before the reset; and once an image is
// pending, nothing the client sends and no restart of the network cancels
// the reset.
#include "UpgradeFixture.h"

#include "ApplicationSlot.h"
#include "RamFlash.h"
#include "TftpPacket.h"
#include "UpgradeService.h"

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kImage = APPLICATION_SLOT + 0x2000;

std::vector<std::string> Lines;
unsigned Drains;
unsigned DrainsAtReset;

void RecordLine(const char *text)
{
  Lines.push_back(text);
}

void RecordDrain()
{
  ++Drains;
}

void NoteReset()
{
  DrainsAtReset = Drains;
}

const UpgradeOutput kRecorded = {RecordLine, RecordDrain};

class ResetTest : public UpgradeFixture {
 protected:
  void SetUp() override
  {
    UpgradeFixture::SetUp();
    Lines.clear();
    Drains = DrainsAtReset = 0;
    sim::RamFlashOnReset(NoteReset);
  }
  void TearDown() override
  {
    sim::RamFlashOnReset(nullptr);
    UpgradeFixture::TearDown();
  }

 public:
  // As the application after ZM740NET_Init: the service started again.
  void RestartNetwork(const UpgradeOutput *output)
  {
    Start(kEightSockets);
    ASSERT_EQ(UpgradeServiceStart(1, 0, output), NET_OK);
    ZM740NET_ResolveHwAddr(kPeerIp);
    Pump();
  }
  void Send(TftpClient &client, const Bytes &bytes) { SendRaw(client, bytes); }
  void AskAgain(TftpClient &client) { Request(client, kTftpWrq, "octet"); }
};

TEST_F(ResetTest, TheStagedLineGoesToTheApplicationsOutputDrainedBeforeTheReset)
{
  RestartNetwork(&kRecorded);
  TftpClient &client = NewClient(3000);
  testing::internal::CaptureStdout();
  const Outcome outcome = Upload(client, UpgradeUpload(kImage));
  Run(500);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing printed past the application's output";
  ASSERT_TRUE(outcome.acknowledgedAll) << outcome.errorText;
  EXPECT_EQ(Lines, std::vector<std::string>{"upgrade 1.0 -> 1.2 staged\n"});
  ASSERT_EQ(sim::RamFlashCalls().resets, 1u);
  EXPECT_EQ(DrainsAtReset, 1u) << "the output drained once, before the reset";
}

// What comes while the reset is due.
struct Interruption {
  const char *name;
  void (*happen)(ResetTest &test, TftpClient &client);
};

void PrintTo(const Interruption &c, std::ostream *out)
{
  *out << c.name;
}

class PendingResetTest : public ResetTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(PendingResetTest, StillResets)
{
  TftpClient &client = NewClient(3000);
  ASSERT_TRUE(Upload(client, UpgradeUpload(kImage)).acknowledgedAll);
  GetParam().happen(*this, client);
  Pump();
  Run(500);
  EXPECT_TRUE(MarkedPending());
  EXPECT_EQ(sim::RamFlashCalls().resets, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    WhileResetting, PendingResetTest,
    ::testing::Values(Interruption{"clientError",
                                   [](ResetTest &t, TftpClient &c) {
                                     t.Send(c, {0, kTftpError, 0, 0, 'x', 0});
                                   }},
                      Interruption{"notData",
                                   [](ResetTest &t, TftpClient &c) {
                                     t.Send(c, {0, kTftpAck, 0, 1});
                                   }},
                      Interruption{"newRequest", [](ResetTest &t, TftpClient &c) { t.AskAgain(c); }},
                      Interruption{"networkRestarted", [](ResetTest &t, TftpClient &) { t.RestartNetwork(nullptr); }}),
    CaseName<Interruption>);

}  // namespace
