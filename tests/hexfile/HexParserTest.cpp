#include "hexfile/HexParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "HexText.h"

using namespace hextext;

namespace {

// With this layout flash addresses are moved down to the start of the image, and an image end
// above 307,200 is an error. The area is larger than that limit.
constexpr HexLayout kPacker{true, 307200, 409584};
// Addresses are kept as they stand and no end is too high. Bytes past the 524,288-byte area are
// dropped.
constexpr HexLayout kAssembler{false, 0, 524288};

struct Parsed {
  HexResult result;
  std::vector<uint8_t> image;
};

Parsed Parse(const std::string &text, const HexLayout &layout = kPacker)
{
  Parsed parsed{{}, std::vector<uint8_t>(layout.areaSize)};
  parsed.result = ParseHex(text.data(), text.size(), parsed.image.data(), layout);
  return parsed;
}

TEST(HexPairToByte, DecodesEitherCaseAndRejectsEverythingElse)
{
  struct Case {
    const char *pair;
    bool ok;
    uint8_t byte;
  };
  const Case cases[] = {
      {"00", true, 0x00}, {"09", true, 0x09}, {"a0", true, 0xA0}, {"fF", true, 0xFF},
      {"7e", true, 0x7E}, {"G0", false, 0},   {"0g", false, 0},   {" 1", false, 0},
      {"1:", false, 0},   {"\r\n", false, 0}, {"/0", false, 0},   {"@A", false, 0},
  };
  for (const Case &c : cases) {
    uint8_t byte = 0x5A;
    EXPECT_EQ(HexPairToByte(c.pair[0], c.pair[1], byte), c.ok) << c.pair;
    EXPECT_EQ(byte, c.ok ? c.byte : 0x5A) << c.pair;
  }
}

TEST(ParseHex, EveryCharacterPairDecodesAsHexPairToByteSays)
{
  // Long records take a vectorised path: it must agree with the pair decoder
  // on every pair of characters, wherever in the record the pair sits.
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const size_t at = size_t(high + low) % 16;
      std::string text = Data(0, Pattern(16, 0x30));
      uint8_t expected = 0;
      const bool valid = HexPairToByte(char(high), char(low), expected);
      text[9 + 2 * at] = char(high);
      text[10 + 2 * at] = char(low);
      // Fix the checksum for the new byte so only the digits decide.
      uint8_t sum = 0;
      for (uint8_t b : Pattern(16, 0x30)) sum = uint8_t(sum + b);
      sum = uint8_t(sum + 16 + (valid ? expected : 0) - uint8_t(0x30 + at));
      static const char digits[] = "0123456789ABCDEF";
      const uint8_t check = uint8_t(0x100 - sum);
      text[41] = digits[check >> 4];
      text[42] = digits[check & 15];
      const Parsed p = Parse(text + Eof());
      ASSERT_EQ(p.result.ok, valid) << high << "," << low;
      if (valid) {
        ASSERT_EQ(p.image[at], expected) << high << "," << low;
      } else {
        ASSERT_EQ(p.result.error, HexError::BadHexDigit);
        ASSERT_EQ(p.result.errorOffset, 9 + 2 * at);
      }
    }
  }
}

TEST(ParseHex, EndRecordAloneGivesEmptyImage)
{
  const Parsed p = Parse(Eof());
  EXPECT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.imageEnd, 0u);
  EXPECT_FALSE(p.result.hasBase);
}

struct FailureCase {
  const char *name;
  std::string text;
  HexError error;
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
  *out << c.name;
}

class ParseHexFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ParseHexFailures, FailWithTheirReason)
{
  const Parsed p = Parse(GetParam().text);
  EXPECT_FALSE(p.result.ok);
  EXPECT_EQ(p.result.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParseHexFailures,
    testing::Values(FailureCase{"LineFeedOnly", Record(0, 0, {1, 2}, "\n") + Eof(), HexError::BareLineFeed},
                    FailureCase{"BlankLineBetweenRecords", Data(0, {1}) + "\r\n" + Eof(), HexError::BadStartCode},
                    FailureCase{"LeadingSpace", " " + Eof(), HexError::BadStartCode},
                    FailureCase{"WrongChecksum", ":0100000001FF\r\n" + Eof(), HexError::BadChecksum},
                    FailureCase{"ChecksumOfEndRecordToo", ":00000001FE\r\n", HexError::BadChecksum},
                    FailureCase{"RecordType06", Record(6, 0, {}) + Eof(), HexError::BadRecordType},
                    FailureCase{"RecordTypeFF", Record(0xFF, 0, {}) + Eof(), HexError::BadRecordType},
                    FailureCase{"NonHexInData", ":02000000G1FF00\r\n" + Eof(), HexError::BadHexDigit},
                    FailureCase{"NonHexInLength", ":X2000000\r\n" + Eof(), HexError::BadHexDigit},
                    FailureCase{"NoEndRecord", Data(0, {1, 2, 3}), HexError::NoEndRecord},
                    FailureCase{"OneCharacterLeft", Data(0, {1}) + ":", HexError::NoEndRecord},
                    FailureCase{"RecordCutShort", Data(0, {1, 2}) + ":10000000", HexError::TruncatedRecord},
                    FailureCase{"PastLimit", Linear(4) + Data(0xAFF1, Pattern(16)) + Eof(), HexError::BeyondLimit},
                    FailureCase{"BelowRebasedBase", Linear(0x0800) + Data(0x0100, {1}) + Data(0x0000, {2}) + Eof(),
                                HexError::BelowBase}),
    [](const testing::TestParamInfo<FailureCase> &info) {
      std::string name = info.param.name;
      name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }), name.end());
      return name;
    });

TEST(ParseHex, EndRecordNeedsNoLineEndButOtherRecordsDo)
{
  EXPECT_TRUE(Parse(":00000001FF").result.ok);
  // A data record ending the text leaves fewer than 2 characters for the next record.
  EXPECT_EQ(Parse(Record(0, 0, {1}, "")).result.error, HexError::NoEndRecord);
}

TEST(ParseHex, FirstRecordEndOfFileIgnoresAnythingAfter)
{
  const Parsed p = Parse(Eof() + "garbage\n\n:zz");
  EXPECT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.imageEnd, 0u);
}

TEST(ParseHex, EndRecordLengthAndAddressAreNotExamined)
{
  const Parsed p = Parse(Data(0, {7}) + Record(1, 0x1234, {9, 9}));
  EXPECT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.imageEnd, 1u);
}

TEST(ParseHex, LowerCaseLoadsLikeUpperCase)
{
  std::string upper = Linear(0x0800) + Data(0, {0xAB, 0xCD, 0xEF}) + Eof();
  std::string lower = upper;
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Parsed a = Parse(upper);
  const Parsed b = Parse(lower);
  ASSERT_TRUE(b.result.ok);
  EXPECT_EQ(a.result.imageEnd, b.result.imageEnd);
  EXPECT_EQ(a.image, b.image);
}

TEST(ParseHex, FlashRecordsAreRebasedToTheFirstRecord)
{
  const Parsed p = Parse(Linear(0x0800) + Data(0x0000, Pattern(16, 1)) + Data(0x0010, Pattern(16, 0x41)) + Eof());
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.baseAddress, 0x08000000u);
  EXPECT_EQ(p.result.imageEnd, 32u);
  EXPECT_EQ(p.image[0], 1);
  EXPECT_EQ(p.image[16], 0x41);
}

TEST(ParseHex, LowAddressesCountFromZero)
{
  const Parsed p = Parse(Data(0x0100, Pattern(4, 9)) + Eof());
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.imageEnd, 0x104u);
  EXPECT_EQ(std::vector<uint8_t>(p.image.begin(), p.image.begin() + 0x100), std::vector<uint8_t>(0x100, 0));
  EXPECT_EQ(p.image[0x100], 9);
}

TEST(ParseHex, SegmentAndLinearAddressesAdd)
{
  // 0x0800 << 16 + 0x1000 << 4: both stay in force, both count.
  const Parsed p = Parse(Segment(0x1000) + Linear(0x0800) + Data(0, {5}) + Eof(), kAssembler);
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.baseAddress, 0x08010000u);
}

TEST(ParseHex, BaseAtZeroRebasesByTheLinearAddressOnly)
{
  const Parsed p = Parse(Data(0, {1}) + Linear(0x0800) + Data(0x0010, {2}) + Eof());
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.imageEnd, 0x11u);
  EXPECT_EQ(p.image[0x10], 2);
}

TEST(ParseHex, SegmentRecordsDoNotWrapAt64KiB)
{
  // 0x3000 << 4 + 0xFFFF: the second byte goes to 0x40000, not back to 0x30000.
  const Parsed p = Parse(Segment(0x3000) + Data(0xFFFF, {1, 2}) + Eof());
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(p.image[0x3FFFF], 1);
  EXPECT_EQ(p.image[0x40000], 2);
  EXPECT_EQ(p.image[0x30000], 0);
}

TEST(ParseHex, LimitIsCheckedOnTheUnpaddedEnd)
{
  // 0x40000 + 0xAFF0 + 16 ends at 307,200 exactly.
  EXPECT_TRUE(Parse(Linear(4) + Data(0xAFF0, Pattern(16)) + Eof()).result.ok);
  EXPECT_EQ(Parse(Linear(4) + Data(0xAFF1, Pattern(16)) + Eof()).result.error, HexError::BeyondLimit);
}

TEST(ParseHex, LaterRecordsReplaceEarlierBytes)
{
  const Parsed p = Parse(Data(0, {1, 2, 3, 4}) + Data(2, {9}) + Eof());
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(std::vector<uint8_t>(p.image.begin(), p.image.begin() + 4), (std::vector<uint8_t>{1, 2, 9, 4}));
  EXPECT_EQ(p.result.imageEnd, 4u);
}

TEST(ParseHex, EmptyDataRecordFixesBaseAndRaisesEnd)
{
  const Parsed p = Parse(Data(0x40, {}) + Data(0x10, {1}) + Eof());
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.baseAddress, 0x40u);
  EXPECT_EQ(p.result.imageEnd, 0x40u);
}

TEST(ParseHex, LongestRecordsAreReadInFull)
{
  for (size_t length : {252u, 253u, 255u}) {
    const Parsed p = Parse(Data(0, Pattern(length)) + Eof());
    ASSERT_TRUE(p.result.ok) << length;
    EXPECT_EQ(p.result.imageEnd, length);
    EXPECT_EQ(p.image[length - 1], static_cast<uint8_t>(length));
  }
}

TEST(ParseHex, StartRecordsAreSkippedWithTheirFixedAdvance)
{
  const Parsed p = Parse(Record(3, 0, {0, 0, 0x10, 0}) + Record(5, 0, {0, 0, 0, 0x41}) + Data(0, {1}) + Eof());
  EXPECT_TRUE(p.result.ok);
}

TEST(ParseHex, AdvanceOfAddressRecordsAssumesTheirStandardLength)
{
  // A linear-address record claiming 4 data bytes: the next record is still
  // looked for 17 characters on, which lands inside this one.
  const Parsed p = Parse(Record(4, 0, {0x08, 0x00, 0x12, 0x34}) + Eof());
  EXPECT_EQ(p.result.error, HexError::BadStartCode);
}

TEST(ParseHex, AssemblerLayoutKeepsAddressesAndDropsBytesPastTheArea)
{
  const Parsed flash = Parse(Linear(0x0800) + Data(0, {1}) + Eof(), kAssembler);
  ASSERT_TRUE(flash.result.ok);
  EXPECT_EQ(flash.result.imageEnd, 0x08000001u);

  const Parsed edge = Parse(Linear(7) + Data(0xFFFC, Pattern(8, 1)) + Eof(), kAssembler);
  ASSERT_TRUE(edge.result.ok);
  EXPECT_EQ(edge.result.imageEnd, 0x80004u);
  EXPECT_EQ(edge.image[0x7FFFF], 4);
}

TEST(ParseHex, RecordEndIsCountedWithoutWrapAround)
{
  const Parsed p = Parse(Linear(0xFFFF) + Data(0xFFFF, {1, 2}) + Eof(), kAssembler);
  ASSERT_TRUE(p.result.ok);
  EXPECT_EQ(p.result.imageEnd, 0x100000001ull);
}

TEST(ParseHex, BaseIsKeptWhenALaterRecordFails)
{
  const Parsed p = Parse(Data(0x1000, {1}) + Data(0x0010, {2}) + ":0100000001FF\r\n" + Eof(), kAssembler);
  EXPECT_FALSE(p.result.ok);
  EXPECT_TRUE(p.result.hasBase);
  EXPECT_EQ(p.result.baseAddress, 0x1000u);
}

TEST(LocateOffset, GivesLineAndColumnOfTheFault)
{
  const std::string text = Data(0, {1}) + Data(1, {2}) + ":0100020003F9\r\n" + Eof();
  const Parsed p = Parse(text);
  ASSERT_EQ(p.result.error, HexError::BadChecksum);
  const TextPosition at = LocateOffset(text.data(), text.size(), p.result.errorOffset);
  EXPECT_EQ(at.line, 3u);
  EXPECT_EQ(at.column, 12u);
}

// Where records end in LF alone, the parser names the line end itself, at the LF.
struct LineEndCase {
  const char *name;
  std::string text;
  HexError error;
  size_t line, column;  // of the error; unused with None
};

void PrintTo(const LineEndCase &c, std::ostream *out)
{
  *out << c.name;
}

class LineEndDiagnosis : public testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndDiagnosis, NamesTheLineEndWhereItIs)
{
  const LineEndCase &c = GetParam();
  const Parsed p = Parse(c.text);
  EXPECT_EQ(p.result.error, c.error);
  if (c.error == HexError::None) return;
  const TextPosition at = LocateOffset(c.text.data(), c.text.size(), p.result.errorOffset);
  EXPECT_EQ(at.line, c.line);
  EXPECT_EQ(at.column, c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndDiagnosis,
    testing::Values(
        // ":04000000" + 8 digits + checksum: the LF is the 20th character.
        LineEndCase{"LfAfterTheFirstRecord", Record(0, 0, {1, 2, 3, 4}, "\n") + ":00000001FF\n", HexError::BareLineFeed,
                    1, 20},
        LineEndCase{"LfAfterALaterRecord", Data(0, {1}) + Record(0, 1, {2}, "\n") + Data(2, {3}) + Eof(),
                    HexError::BareLineFeed, 2, 14},
        LineEndCase{"LfAfterAnAddressRecord", Record(4, 0, {0, 0}, "\n") + Eof(), HexError::BareLineFeed, 1, 16},
        LineEndCase{"LfOnlyEndRecordParses", ":00000001FF\n", HexError::None, 0, 0},
        LineEndCase{"LfAfterTheEndRecordIsNotRead", Data(0, {1}) + ":00000001FF\n", HexError::None, 0, 0},
        LineEndCase{"OtherCharacterAfterCrLf", Data(0, {1}) + "x" + Eof(), HexError::BadStartCode, 2, 1},
        LineEndCase{"BlankCrLfLine", Data(0, {1}) + "\r\n" + Eof(), HexError::BadStartCode, 2, 1},
        LineEndCase{"LfBeforeTheFirstRecord", "\n" + Eof(), HexError::BadStartCode, 1, 1},
        LineEndCase{"CrAloneIsNoLfDiagnosis", Record(0, 0, {1}, "\r") + Eof(), HexError::BadStartCode, 1, 16}),
    [](const testing::TestParamInfo<LineEndCase> &info) { return std::string(info.param.name); });

TEST(ParseHexPiece, ALineEndEndingAPieceIsJudgedWithTheNext)
{
  // 521 characters of record, then its LF; the first piece ends 77 bytes past the advance.
  const std::string text = Record(0, 0, Pattern(255), "\n") + Eof() + std::string(100, ' ');
  std::vector<uint8_t> area(kAssembler.areaSize);
  HexPieceState state{};
  const size_t used = ParseHexPiece(text.data(), 600, false, area.data(), kAssembler, state);
  ASSERT_FALSE(state.done);
  EXPECT_EQ(used, 521u) << "the record's line end is passed again";
  ParseHexPiece(text.data() + used, text.size() - used, true, area.data(), kAssembler, state);
  ASSERT_TRUE(state.done);
  EXPECT_EQ(state.result.error, HexError::BareLineFeed);
  EXPECT_EQ(state.result.errorOffset, 521u);
}

TEST(HexErrorText, NamesTheLineEndsAndTheCure)
{
  EXPECT_STREQ(HexErrorText(HexError::BareLineFeed),
               "records must end in CR LF and this file uses LF line ends; convert it with unix2dos (or export it "
               "again with CR LF line ends)");
}

}  // namespace
