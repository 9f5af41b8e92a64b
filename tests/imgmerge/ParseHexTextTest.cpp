// The assembler's four differences from the packer's reading of the same text,
// and the rules both share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexText.h"
#include "imgmerge/BinImage.h"
#include "upgen/ImageLoader.h"

namespace {

using hextext::Data;
using hextext::Eof;
using hextext::Linear;
using hextext::Pattern;
using hextext::Record;

class ParseHexTextTest : public ::testing::Test {
 protected:
  HexResult Parse(const std::string &text) { return ParseHexText(text.data(), text.size(), image.data()); }

  // The packer's loader on the same text, for contrast.
  bool PackerParses(const std::string &text)
  {
    std::vector<uint8_t> area(kImageAreaSize);
    uint32_t length = 0;
    return ParseHexImage(text.data(), text.size(), area.data(), length);
  }

  std::vector<uint8_t> image = std::vector<uint8_t>(kBinImageSize);
};

TEST_F(ParseHexTextTest, ReadsRecordsOfUpTo255DataBytes)
{
  for (size_t length : {252u, 253u, 255u}) {
    std::fill(image.begin(), image.end(), 0);
    const HexResult result = Parse(Data(0x0100, Pattern(length)) + Eof());
    ASSERT_TRUE(result.ok) << length;
    EXPECT_EQ(result.imageEnd, 0x100 + length);
    EXPECT_EQ(image[0x100 + length - 1], static_cast<uint8_t>(length));
  }
}

TEST_F(ParseHexTextTest, HighAddressesAreNotRebased)
{
  const std::string text = Linear(0x0800) + Data(0x0000, Pattern(16)) + Eof();
  const HexResult result = Parse(text);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.baseAddress, 0x08000000u);
  EXPECT_EQ(result.imageEnd, 0x08000010u);
  EXPECT_EQ(image[0], 0);  // the packer would have put the data here
  EXPECT_TRUE(PackerParses(text));
}

TEST_F(ParseHexTextTest, NoRecordFailsForItsAddress)
{
  // Ends at 307,201: beyond the packer's limit, well inside the assembler's area.
  const std::string text = Linear(0x0004) + Data(0xAFFF, Pattern(2)) + Eof();
  ASSERT_FALSE(PackerParses(text));
  const HexResult result = Parse(text);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.imageEnd, 307201u);
  EXPECT_EQ(image[307199], 1);
  EXPECT_EQ(image[307200], 2);
}

TEST_F(ParseHexTextTest, BytesFromTheAreaEndOnAreDroppedButCountInTheEnd)
{
  const HexResult result = Parse(Linear(0x0007) + Data(0xFFFC, Pattern(8)) + Eof());
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.imageEnd, kBinImageSize + 4u);
  EXPECT_EQ(image[kBinImageSize - 4], 1);
  EXPECT_EQ(image[kBinImageSize - 1], 4);
}

TEST_F(ParseHexTextTest, StartIsTheFirstDataRecordInTextOrder)
{
  struct Case {
    const char *name;
    std::string text;
    uint32_t start;
  };
  const Case cases[] = {
      {"out of order", Data(0x1000, {1}) + Data(0x0800, {2}) + Eof(), 0x1000},
      {"first at zero", Data(0x0000, {1}) + Data(0x0800, {2}) + Eof(), 0},
      {"empty first record", Data(0x2000, {}) + Data(0x0010, {2}) + Eof(), 0x2000},
      {"extended linear", Linear(0x0001) + Data(0x0010, {7}) + Eof(), 0x10010},
  };
  for (const Case &c : cases) {
    const HexResult result = Parse(c.text);
    ASSERT_TRUE(result.ok) << c.name;
    EXPECT_TRUE(result.hasBase) << c.name;
    EXPECT_EQ(result.baseAddress, c.start) << c.name;
  }
  EXPECT_EQ(image[0x10010], 7);
}

TEST_F(ParseHexTextTest, StartStandsWhenTheParseFailsLater)
{
  std::string broken = Data(0x0020, {9});
  broken[broken.size() - 3] ^= 1;  // spoil the checksum
  const HexResult result = Parse(Data(0x4000, {1}) + broken + Eof());
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.hasBase);
  EXPECT_EQ(result.baseAddress, 0x4000u);
}

TEST_F(ParseHexTextTest, SharedRulesStillHold)
{
  const std::string lfOnly = Record(0, 0, {1}, "\n") + Record(1, 0, {}, "\n");
  EXPECT_FALSE(Parse(lfOnly).ok);
  EXPECT_FALSE(Parse(Data(0, {1})).ok) << "no end-of-file record";
  EXPECT_FALSE(Parse(Record(6, 0, {}) + Eof()).ok);
  EXPECT_FALSE(Parse(":0100000G01FF\r\n" + Eof()).ok);
  EXPECT_TRUE(Parse(":02000000abcd86\r\n" + Eof()).ok);
  EXPECT_EQ(image[0], 0xAB);
  EXPECT_EQ(image[1], 0xCD);
  const HexResult eofOnly = Parse(Eof());
  EXPECT_TRUE(eofOnly.ok);
  EXPECT_EQ(eofOnly.imageEnd, 0u);
  EXPECT_FALSE(eofOnly.hasBase);
}

}  // namespace
