// Uploads the service takes: the staged bytes, header and pending mark, the
// reset once the last acknowledgement is out, the UART line; and how a
// transfer copes with duplicates, reordering, a second client, a lost answer
// and a client that vanishes.
#include "UpgradeFixture.h"

#include "ApplicationSlot.h"
#include "RamFlash.h"
#include "StagingSlot.h"
#include "TftpPacket.h"
#include "UpgradeService.h"

#include <cstring>

namespace {

constexpr std::uint32_t kSmallImage = APPLICATION_SLOT + 0x2000;

struct GoodCase {
  const char *name;
  std::uint32_t imageBytes;
  Options options;
  std::uint32_t blockSize;  // the client's, as granted
  const char *oack;  // the options granted, "" for a plain ACK 0
};

void PrintTo(const GoodCase &c, std::ostream *out)
{
  *out << c.name;
}

class GoodUploadTest : public UpgradeFixture, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(GoodUploadTest, StagedMarkedPendingAndResetAfterTheLastAck)
{
  const GoodCase &c = GetParam();
  const Bytes upload = UpgradeUpload(c.imageBytes);
  TftpClient &client = NewClient(3000);
  testing::internal::CaptureStdout();
  const Outcome outcome = Upload(client, upload, c.blockSize, c.options);
  const std::string uart = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(outcome.acknowledgedAll) << outcome.errorCode << ": " << outcome.errorText;
  EXPECT_EQ(outcome.oack, c.oack);
  EXPECT_EQ(uart, "upgrade 1.0 -> 1.2 staged\n");

  EXPECT_TRUE(SameBytes(StagedHeader(), Slice(upload, 0, 16)));
  const std::uint32_t appBytes = c.imageBytes - APPLICATION_SLOT;
  EXPECT_TRUE(SameBytes(StagedImage(appBytes), Slice(upload, 16 + APPLICATION_SLOT, appBytes)));
  EXPECT_TRUE(MarkedPending());
  std::uint32_t done;
  std::memcpy(&done, sim::RamFlash() + STAGE_STATE + STAGE_DONE_OFFSET, sizeof done);
  EXPECT_EQ(done, 0xFFFFFFFFu) << "the boot loader's mark left erased";
  EXPECT_EQ(sim::RamFlashCalls().erases, 1 + (appBytes + BOARD_FLASH_SECTOR_BYTES - 1) / BOARD_FLASH_SECTOR_BYTES)
      << "the state sector and the image's sectors, each once";
  EXPECT_TRUE(OutsideTheSlotUntouched());

  EXPECT_EQ(sim::RamFlashCalls().resets, 0u) << "not before the last ACK has had time to leave";
  Run(500);
  EXPECT_EQ(sim::RamFlashCalls().resets, 1u);
}

std::string Decimal(std::uint32_t value)
{
  return std::to_string(value);
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, GoodUploadTest,
    ::testing::Values(GoodCase{"plain512", kSmallImage, {}, 512, ""},
                      GoodCase{"largestImage", APPLICATION_SLOT_END, {}, 512, ""},
                      GoodCase{"blksizeAtTheMost", kSmallImage, {{"blksize", "512"}}, 512, "blksize=512;"},
                      GoodCase{"blksizeCutToTheMost", kSmallImage, {{"blksize", "8192"}}, 512, "blksize=512;"},
                      GoodCase{"blksize8", APPLICATION_SLOT + 0x100, {{"blksize", "8"}}, 8, "blksize=8;"},
                      GoodCase{"oddBlksize", APPLICATION_SLOT + 0x804, {{"blksize", "301"}}, 301, "blksize=301;"},
                      GoodCase{"tsizeEchoed", kSmallImage, {{"tsize", Decimal(16 + kSmallImage)}}, 512, "tsize=73744;"},
                      GoodCase{"optionsAnyCase",
                               kSmallImage,
                               {{"BlkSize", "256"}, {"TSIZE", Decimal(16 + kSmallImage)}},
                               256,
                               "blksize=256;tsize=73744;"},
                      GoodCase{"unknownOptionIgnored", kSmallImage, {{"timeout", "3"}}, 512, ""},
                      GoodCase{"multipleOfTheBlockEndsEmpty", 512 * 130 - 16, {}, 512, ""}),
    CaseName<GoodCase>);

// Block `n` (from 1) of `upload` at `blockSize`.
std::pair<const std::uint8_t *, std::size_t> BlockOf(const Bytes &upload, std::uint16_t n, std::size_t blockSize = 512)
{
  const std::size_t at = (n - 1) * blockSize;
  return {upload.data() + at, std::min(blockSize, upload.size() - at)};
}

class TransferTest : public UpgradeFixture {
 protected:
  // Sends block `n` and returns the answer.
  Packet Block(TftpClient &client, const Bytes &upload, std::uint16_t n)
  {
    const auto block = BlockOf(upload, n);
    SendData(client, n, block.first, block.second);
    return Take(client);
  }
  // Blocks `from` on, in order, to the end: true when each was acknowledged.
  bool Rest(TftpClient &client, const Bytes &upload, std::uint16_t from)
  {
    for (std::uint16_t n = from; std::size_t(n - 1) * 512 <= upload.size(); ++n) {
      const Packet ack = Block(client, upload, n);
      if (ack.Opcode() != kTftpAck || ack.Number() != n) return false;
    }
    return true;
  }
  void Begin(TftpClient &client)
  {
    Request(client, kTftpWrq, "octet");
    const Packet ack = Take(client);
    ASSERT_EQ(ack.Opcode(), kTftpAck);
    ASSERT_EQ(ack.Number(), 0);
  }
  void ExpectStaged(const Bytes &upload)
  {
    EXPECT_TRUE(MarkedPending());
    const std::uint32_t appBytes = std::uint32_t(upload.size() - 16 - APPLICATION_SLOT);
    EXPECT_TRUE(SameBytes(StagedImage(appBytes), Slice(upload, 16 + APPLICATION_SLOT, appBytes)));
  }
};

TEST_F(TransferTest, DuplicateBlocksAreAcknowledgedAgainAndWrittenOnce)
{
  const Bytes upload = UpgradeUpload(kSmallImage);
  TftpClient &client = NewClient(3000);
  const Outcome o = Upload(client, upload);
  ASSERT_TRUE(o.acknowledgedAll) << o.errorCode << o.errorText << " heard " << client.heard.size();
  const std::uint32_t programsOnce = sim::RamFlashCalls().programs;
  Run(500);  // the reset; the service is ready again
  std::memset(sim::RamFlash() + STAGE_SLOT, 0x5A, STAGE_SLOT_BYTES);
  sim::RamFlashCalls() = {};

  ASSERT_TRUE(Upload(client, upload, 512, {}, true).acknowledgedAll);
  EXPECT_EQ(sim::RamFlashCalls().programs, programsOnce);
  ExpectStaged(upload);
}

TEST_F(TransferTest, OutOfOrderBlocksAreIgnored)
{
  const Bytes upload = UpgradeUpload(kSmallImage);
  TftpClient &client = NewClient(3000);
  Begin(client);
  EXPECT_EQ(Block(client, upload, 2).Opcode(), 0) << "block 2 before block 1: no answer";
  EXPECT_EQ(Block(client, upload, 1).Number(), 1);
  EXPECT_EQ(Block(client, upload, 5).Opcode(), 0) << "ahead";
  EXPECT_EQ(Block(client, upload, 2).Number(), 2);
  const Packet again = Block(client, upload, 1);  // behind: the one before the last is no duplicate
  EXPECT_EQ(again.Opcode(), 0);
  ASSERT_TRUE(Rest(client, upload, 3));
  ExpectStaged(upload);
}

TEST_F(TransferTest, ASecondClientIsRefusedAndTheFirstGoesOn)
{
  const Bytes upload = UpgradeUpload(kSmallImage);
  TftpClient &client = NewClient(3000);
  TftpClient &other = NewClient(3001);
  Begin(client);
  ASSERT_EQ(Block(client, upload, 1).Number(), 1);

  Request(other, kTftpWrq, "octet");
  const Packet busy = Take(other);
  EXPECT_EQ(busy.Opcode(), kTftpError);
  EXPECT_EQ(busy.Number(), kTftpNotDefined);
  EXPECT_EQ(busy.Text(), "busy: another upgrade is being received, try again later");
  // A stranger on the transfer's own port.
  other.serverPort = client.serverPort;
  const auto block2 = BlockOf(upload, 2);
  SendData(other, 2, block2.first, block2.second);
  const Packet stranger = Take(other);
  EXPECT_EQ(stranger.Opcode(), kTftpError);
  EXPECT_EQ(stranger.Number(), kTftpUnknownTransfer);
  EXPECT_TRUE(client.heard.empty());

  ASSERT_TRUE(Rest(client, upload, 2));
  ExpectStaged(upload);
}

TEST_F(TransferTest, AVanishedClientEndsTheTransferAfterThreeRetransmissions)
{
  const Bytes upload = UpgradeUpload(kSmallImage);
  TftpClient &client = NewClient(3000);
  Begin(client);
  for (std::uint16_t n = 1; n <= 3; ++n) ASSERT_EQ(Block(client, upload, n).Number(), n);
  Run(900);
  EXPECT_TRUE(client.heard.empty()) << "nothing sent again within the first second";
  Run(10000);
  ASSERT_EQ(client.heard.size(), 3u);
  for (const Packet &ack : client.heard) EXPECT_EQ(ack.Number(), 3);
  client.heard.clear();
  // The transfer is over: a late block is nobody's, and the service takes a new upload.
  EXPECT_EQ(Block(client, upload, 4).Opcode(), 0);
  EXPECT_FALSE(MarkedPending());
  EXPECT_EQ(sim::RamFlashCalls().resets, 0u);
  ASSERT_TRUE(Upload(client, upload).acknowledgedAll);
  ExpectStaged(upload);
}

TEST_F(TransferTest, ARepeatedRequestGetsTheSameAnswerFromTheSamePort)
{
  const Bytes upload = UpgradeUpload(kSmallImage);
  TftpClient &client = NewClient(3000);
  Request(client, kTftpWrq, "octet", {{"blksize", "512"}});
  const Packet first = Take(client);
  const std::uint16_t port = client.serverPort;
  Request(client, kTftpWrq, "octet", {{"blksize", "512"}});  // as if the OACK was lost
  const Packet second = Take(client);
  EXPECT_EQ(second.Opcode(), kTftpOack);
  EXPECT_EQ(second.bytes, first.bytes);
  EXPECT_EQ(client.serverPort, port);
  ASSERT_TRUE(Rest(client, upload, 1));
  ExpectStaged(upload);
}

TEST_F(TransferTest, TheLastBlockAgainIsAcknowledgedAgainAndResetsOnce)
{
  const Bytes upload = UpgradeUpload(kSmallImage);
  TftpClient &client = NewClient(3000);
  ASSERT_TRUE(Upload(client, upload).acknowledgedAll);
  const std::uint16_t last = std::uint16_t(upload.size() / 512 + 1);
  const Packet again = Block(client, upload, last);  // our last ACK was lost
  EXPECT_EQ(again.Opcode(), kTftpAck);
  EXPECT_EQ(again.Number(), last);
  Run(2000);
  EXPECT_EQ(sim::RamFlashCalls().resets, 1u);
}

}  // namespace
