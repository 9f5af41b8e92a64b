// What the service refuses, each with a TFTP error saying why: requests it
// does not serve, options out of bounds, images that fail a check, uploads
// shorter or longer than their header. Each leaves nothing pending, the
// chip not reset, flash outside the staging slot as it was, and the service
// ready for the next upload.
#include "UpgradeFixture.h"

#include "ApplicationSlot.h"
#include "IapCheck.h"
#include "RamFlash.h"
#include "TftpPacket.h"

namespace {

constexpr std::uint32_t kImage = APPLICATION_SLOT + 0x2000;

Bytes Good()
{
  return UpgradeUpload(kImage);
}
Bytes WrongMarker()
{
  Bytes upload = Good();
  upload[1] = 0xBC;
  return upload;
}
Bytes WrongSum()
{
  Bytes upload = Good();
  upload[11] ^= 1;
  return upload;
}
Bytes WithLength(std::uint32_t length)
{
  Bytes upload = Good();
  for (int i = 0; i < 4; ++i) upload[4 + i] = std::uint8_t(length >> (24 - 8 * i));
  return upload;
}
Bytes LengthPastTheSlot()
{
  return WithLength(APPLICATION_SLOT_END + 4);
}
Bytes LengthShortOfTheApplication()
{
  return WithLength(APPLICATION_SLOT);
}
Bytes NonzeroBelowTheSlot()
{
  Bytes upload = Good();
  upload[16 + APPLICATION_SLOT - 1] = 1;
  Reseal(upload);
  return upload;
}
Bytes Unsealed()
{
  Bytes upload = Good();
  upload[16 + APPLICATION_SLOT + IAP_SEAL_OFFSET] ^= 0xFF;  // the seal's marker
  Reseal(upload);
  return upload;
}
Bytes SealDamaged()
{
  Bytes upload = Good();
  upload[16 + APPLICATION_SLOT + 0x1000] ^= 0x01;
  upload[16 + APPLICATION_SLOT + 0x1001] ^= 0x01;
  Reseal(upload);
  return upload;
}
Bytes LengthNotWholeWords()
{
  Bytes upload = Good();
  upload.push_back(0);
  for (int i = 0; i < 4; ++i) upload[4 + i] = std::uint8_t((kImage + 1) >> (24 - 8 * i));
  Reseal(upload);
  return upload;
}
Bytes Shorter()
{
  Bytes upload = Good();
  upload.resize(upload.size() - 4);
  return upload;
}
Bytes Longer()
{
  Bytes upload = Good();
  upload.push_back(0);
  return upload;
}
Bytes HeaderOnlyInPart()
{
  return Slice(Good(), 0, 10);
}

struct RefusalCase {
  const char *name;
  std::uint16_t opcode;
  const char *mode;
  Options options;
  Bytes (*upload)();  // what the client sends, when the request is granted
  std::uint16_t code;
  const char *text;  // the start of the error's message
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
  *out << c.name;
}

class RefusalTest : public UpgradeFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, AnsweredWithItsErrorAndNothingPending)
{
  const RefusalCase &c = GetParam();
  TftpClient &client = NewClient(3000);
  Outcome outcome;
  if (c.opcode == kTftpWrq && std::string(c.mode) == "octet" && c.options.empty()) {
    outcome = Upload(client, c.upload());
  } else {
    Request(client, c.opcode, c.mode, c.options);
    const Packet reply = Take(client);
    if (reply.Opcode() == kTftpError) {
      outcome.errorCode = reply.Number();
      outcome.errorText = reply.Text();
    }
  }
  EXPECT_FALSE(outcome.acknowledgedAll);
  EXPECT_EQ(outcome.errorCode, c.code);
  EXPECT_EQ(outcome.errorText.rfind(c.text, 0), 0u) << "message: " << outcome.errorText;
  EXPECT_LT(outcome.errorText.size(), kTftpLongestMessage);

  Run(6000);
  EXPECT_FALSE(MarkedPending());
  EXPECT_EQ(sim::RamFlashCalls().resets, 0u);
  EXPECT_TRUE(OutsideTheSlotUntouched());
  client.heard.clear();
  EXPECT_TRUE(Upload(client, Good()).acknowledgedAll) << "ready again";
  EXPECT_TRUE(MarkedPending());
}

const std::string kTooLarge = std::to_string(16 + APPLICATION_SLOT_END + 1);

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(RefusalCase{"wrongMarker",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  WrongMarker,
                                  kTftpNotDefined,
                                  "not an upgrade image: marker AA BC, expected AA BB"},
                      RefusalCase{"wrongSum", kTftpWrq, "octet", {}, WrongSum, kTftpNotDefined, "image byte sum 0x"},
                      RefusalCase{"lengthPastTheSlot",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  LengthPastTheSlot,
                                  kTftpDiskFull,
                                  "image length 458756 runs past the application slot's end 0x70000"},
                      RefusalCase{"lengthShortOfTheApplication",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  LengthShortOfTheApplication,
                                  kTftpNotDefined,
                                  "image length 65536 does not reach past the application slot's start"},
                      RefusalCase{"nonzeroBelowTheSlot",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  NonzeroBelowTheSlot,
                                  kTftpNotDefined,
                                  "image byte 0x0FFFF is 0x01: below the application slot all must be 0"},
                      RefusalCase{"unsealed",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  Unsealed,
                                  kTftpNotDefined,
                                  "the application's seal does not check: not staged"},
                      RefusalCase{"sealDamaged",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  SealDamaged,
                                  kTftpNotDefined,
                                  "the application's seal does not check: not staged"},
                      RefusalCase{"lengthNotWholeWords",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  LengthNotWholeWords,
                                  kTftpNotDefined,
                                  "image length 73729: the application's part not a whole number of words"},
                      RefusalCase{"transferShorter",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  Shorter,
                                  kTftpNotDefined,
                                  "upload ended after 73724 image bytes, the header says 73728"},
                      RefusalCase{"transferLonger",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  Longer,
                                  kTftpNotDefined,
                                  "more data than the header's image length 73728"},
                      RefusalCase{"headerCutShort",
                                  kTftpWrq,
                                  "octet",
                                  {},
                                  HeaderOnlyInPart,
                                  kTftpNotDefined,
                                  "upload ended after 10 bytes, inside the 16-byte header"},
                      RefusalCase{"netascii", kTftpWrq, "netascii", {}, Good, kTftpNotDefined, "octet mode only"},
                      RefusalCase{
                          "readRequest", kTftpRrq, "octet", {}, Good, kTftpAccessViolation, "read requests refused"},
                      RefusalCase{"tsizeTooLarge",
                                  kTftpWrq,
                                  "octet",
                                  {{"tsize", kTooLarge}},
                                  Good,
                                  kTftpDiskFull,
                                  "tsize 458769: the staging slot takes at most 458768 bytes"},
                      RefusalCase{"blksizeBelow8",
                                  kTftpWrq,
                                  "octet",
                                  {{"blksize", "7"}},
                                  Good,
                                  kTftpOptionRefused,
                                  "blksize 7 outside 8..65464"},
                      RefusalCase{"blksizeAbove65464",
                                  kTftpWrq,
                                  "octet",
                                  {{"blksize", "65465"}},
                                  Good,
                                  kTftpOptionRefused,
                                  "blksize 65465 outside"},
                      RefusalCase{"blksizeNotANumber",
                                  kTftpWrq,
                                  "octet",
                                  {{"blksize", "1k"}},
                                  Good,
                                  kTftpOptionRefused,
                                  "blksize and tsize must be decimal numbers"},
                      RefusalCase{"tsizePast32Bits",
                                  kTftpWrq,
                                  "octet",
                                  {{"tsize", "4294967296"}},
                                  Good,
                                  kTftpOptionRefused,
                                  "blksize and tsize must be decimal numbers"},
                      RefusalCase{"optionWithoutValue",
                                  kTftpWrq,
                                  "octet",
                                  {{"blksize", ""}},
                                  Good,
                                  kTftpOptionRefused,
                                  "blksize and tsize must be decimal numbers"}),
    CaseName<RefusalCase>);

// A granted upload whose tsize the header then contradicts.
TEST_F(UpgradeFixture, ATsizeTheHeaderContradictsIsRefused)
{
  TftpClient &client = NewClient(3000);
  const Outcome outcome = Upload(client, Good(), 512, {{"tsize", std::to_string(16 + kImage + 4)}});
  EXPECT_EQ(outcome.oack, "tsize=" + std::to_string(16 + kImage + 4) + ";");
  EXPECT_EQ(outcome.errorCode, kTftpNotDefined);
  EXPECT_EQ(outcome.errorText, "tsize 73748 disagrees with the header's 73744 bytes");
  EXPECT_FALSE(MarkedPending());
  EXPECT_EQ(sim::RamFlashCalls().erases, 0u) << "refused before anything was written";
}

// Datagrams that are no request: each length is checked before a byte is read.
struct MalformedCase {
  const char *name;
  Bytes datagram;
};

class MalformedRequestTest : public UpgradeFixture, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedRequestTest, RefusedAsIllegal)
{
  TftpClient &client = NewClient(3000);
  SendRaw(client, GetParam().datagram);
  const Packet reply = Take(client);
  EXPECT_EQ(reply.Opcode(), kTftpError);
  EXPECT_EQ(reply.Number(), kTftpIllegalOperation);
  EXPECT_EQ(reply.Text(), "malformed request");
  EXPECT_TRUE(Upload(client, Good()).acknowledgedAll) << "ready again";
}

Bytes Text(std::uint16_t opcode, const std::string &bytes)
{
  Bytes datagram = {std::uint8_t(opcode >> 8), std::uint8_t(opcode)};
  datagram.insert(datagram.end(), bytes.begin(), bytes.end());
  return datagram;
}

INSTANTIATE_TEST_SUITE_P(Malformed, MalformedRequestTest,
                         ::testing::Values(MalformedCase{"oneByte", {0}}, MalformedCase{"opcodeOnly", {0, kTftpWrq}},
                                           MalformedCase{"nameUnterminated", Text(kTftpWrq, "app.bin")},
                                           MalformedCase{"modeUnterminated", Text(kTftpWrq, std::string("a\0oct", 5))},
                                           MalformedCase{"emptyName", Text(kTftpWrq, std::string("\0octet\0", 7))},
                                           MalformedCase{"optionWithoutValueEnd",
                                                         Text(kTftpWrq, std::string("a\0octet\0blksize\0"
                                                                                    "512",
                                                                                    19))},
                                           MalformedCase{"dataOnTheRequestPort", Bytes{0, kTftpData, 0, 1, 9}}),
                         CaseName<MalformedCase>);

// A block longer than granted ends the transfer, also one longer than the
// service's buffer (the peer's frames made larger than Ethernet's for it):
// cut to the buffer it would pass for a full block.
struct LongBlockCase {
  const char *name;
  const char *blockSize;  // asked, and granted
  std::size_t sent;
};

class LongBlockTest : public UpgradeFixture, public ::testing::WithParamInterface<LongBlockCase> {};

TEST_P(LongBlockTest, EndsTheTransfer)
{
  const LongBlockCase &c = GetParam();
  PeerNetif().mtu = 1600;
  TftpClient &client = NewClient(3000);
  Request(client, kTftpWrq, "octet", {{"blksize", c.blockSize}});
  ASSERT_EQ(Take(client).Opcode(), kTftpOack);
  const Bytes upload = Good();
  SendData(client, 1, upload.data(), c.sent);
  const Packet reply = Take(client);
  PeerNetif().mtu = 1500;
  EXPECT_EQ(reply.Opcode(), kTftpError);
  EXPECT_EQ(reply.Number(), kTftpIllegalOperation);
  EXPECT_EQ(reply.Text(), std::string("block longer than the blksize ") + c.blockSize);
  EXPECT_EQ(sim::RamFlashCalls().erases, 0u);
}

INSTANTIATE_TEST_SUITE_P(LongBlocks, LongBlockTest,
                         ::testing::Values(LongBlockCase{"oneByteOver", "512", 513},
                                           LongBlockCase{"pastTheBuffer", "512", 600}),
                         CaseName<LongBlockCase>);

}  // namespace
