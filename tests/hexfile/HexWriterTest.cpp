// The HEX writer: bytes at addresses in, the text expected out (each line's
// checksum worked by hand, or taken from files the kit's tools wrote before
// the writer); and what it writes reads back through the parser beside it.
#include "hexfile/HexWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hexfile/HexParser.h"

namespace {

struct Piece {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

struct WriterCase {
  const char *what;
  size_t recordLength;
  std::vector<Piece> pieces;
  std::vector<std::string> lines;  // each without its CR LF
};

const WriterCase kWriterCases[] = {
    {"nothing: the end record alone", 16, {}, {":00000001FF"}},
    {"the record of Intel HEX's usual example, after its linear address",
     16,
     {{0x0100, {0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01, 0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01}}},
     {":020000040000FA", ":10010000214601360121470136007EFE09D2190140", ":00000001FF"}},
    {"cut at the record length",
     2,
     {{0x08000000, {1, 2, 3, 4, 5}}},
     {":020000040800F2", ":020000000102FB", ":020002000304F5", ":0100040005F6", ":00000001FF"}},
    {"no record crosses a 64 KiB boundary",
     16,
     {{0x0001FFFE, {0xAA, 0xBB, 0xCC, 0xDD}}},
     {":020000040001F9", ":02FFFE00AABB9C", ":020000040002F8", ":02000000CCDD55", ":00000001FF"}},
    {"pieces under one upper address share its record",
     16,
     {{0x00070000, {0x5A, 0x33, 0x43, 0x46}}, {0x00070020, {0x01}}},
     {":020000040007F3", ":040000005A334346E6", ":0100200001DE", ":00000001FF"}},
    {"a piece under another upper address gets its own",
     16,
     {{0x00010000, {0x01}}, {0x00020000, {0x02}}, {0x00010010, {0x03}}},
     {":020000040001F9", ":0100000001FE", ":020000040002F8", ":0100000002FD", ":020000040001F9", ":0100100003EC",
      ":00000001FF"}},
    {"past the top of the address space, round to 0",
     16,
     {{0xFFFFFFFF, {0x01, 0x02}}},
     {":02000004FFFFFC", ":01FFFF000100", ":020000040000FA", ":0100000002FD", ":00000001FF"}},
    // zm740-board --record-hex --isn-secret 00112233445566778899aabbccddeeff,
    // as it wrote it before the writer: the network record with the chip's
    // defaults, its extension 0x20 bytes on; a line each.
    {"the board's network record and its extension",
     28,
     {{0x00070000, {0x5A, 0x33, 0x43, 0x46, 0xC0, 0xA8, 0x01, 0xC8, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8,
                    0x01, 0x01, 0x02, 0x00, 0x5A, 0x4D, 0x07, 0x40, 0x00, 0x00, 0x1D, 0x3B, 0x5F, 0xA2}},
      {0x00070020, {0x5A, 0x33, 0x53, 0x4B, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x0D, 0xEF, 0x8A, 0x4E}}},
     {":020000040007F3", ":1C0000005A334346C0A801C8FFFFFF00C0A8010102005A4D074000001D3B5FA2ED",
      ":180020005A33534B00112233445566778899AABBCCDDEEFF0DEF8A4ED1", ":00000001FF"}},
};

std::string Lines(const std::vector<std::string> &lines)
{
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text;
}

TEST(HexWriter, WritesTheExpectedText)
{
  for (const WriterCase &c : kWriterCases) {
    HexWriter writer(c.recordLength);
    for (const Piece &piece : c.pieces) writer.Data(piece.address, piece.bytes.data(), piece.bytes.size());
    writer.End();
    EXPECT_EQ(writer.Text(), Lines(c.lines)) << c.what;
  }
}

// Taken in pieces, the text is what it is whole: hexgen writes a file so.
TEST(HexWriter, TakenInPiecesTheTextIsTheSame)
{
  for (const WriterCase &c : kWriterCases) {
    HexWriter writer(c.recordLength);
    std::string text;
    for (const Piece &piece : c.pieces) {
      writer.Data(piece.address, piece.bytes.data(), piece.bytes.size());
      text += writer.Take();
      EXPECT_EQ(writer.Text(), "") << c.what;
    }
    writer.End();
    EXPECT_EQ(text + writer.Take(), Lines(c.lines)) << c.what;
  }
}

TEST(HexWriter, RecordLengthIsOneTo255)
{
  const std::vector<uint8_t> bytes(600, 0x5A);
  const struct {
    size_t asked;
    std::vector<size_t> lengths;  // of the data records written
  } cases[] = {{255, {255, 255, 90}}, {1000, {255, 255, 90}}, {0, std::vector<size_t>(600, 1)}, {200, {200, 200, 200}}};
  for (const auto &c : cases) {
    HexWriter writer(c.asked);
    writer.Data(0x1000, bytes.data(), bytes.size());
    std::vector<size_t> lengths;
    const std::string &text = writer.Text();
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
      if (text.compare(at + 7, 2, "00") == 0) lengths.push_back(std::stoul(text.substr(at + 1, 2), nullptr, 16));
    }
    EXPECT_EQ(lengths, c.lengths) << c.asked;
  }
}

struct RecordCase {
  const char *what;
  uint8_t type;
  uint16_t address;
  std::vector<uint8_t> data;
  const char *lineEnd;
  const char *expected;
};

const RecordCase kRecordCases[] = {
    {"the end record", kHexEndOfFile, 0, {}, "\r\n", ":00000001FF\r\n"},
    {"a segment address", kHexExtendedSegment, 0, {0x10, 0x00}, "\r\n", ":020000021000EC\r\n"},
    {"a type the parser refuses", 0x06, 0, {}, "\r\n", ":00000006FA\r\n"},
    {"a line feed alone", kHexData, 0x0010, {1, 2, 3, 4}, "\n", ":0400100001020304E2\n"},
    {"no line end", kHexData, 0, {1}, "", ":0100000001FE"},
    {"an address's bytes in the sum", kHexData, 0xFFFF, {0xFF}, "\r\n", ":01FFFF00FF02\r\n"},
};

TEST(AppendHexRecord, WritesTheExpectedLine)
{
  for (const RecordCase &c : kRecordCases) {
    std::string text = "before";
    AppendHexRecord(text, c.type, c.address, c.data.data(), c.data.size(), c.lineEnd);
    EXPECT_EQ(text, std::string("before") + c.expected) << c.what;
  }
}

// What the writer writes, the parser reads back: every record length, pieces
// across 64 KiB boundaries.
TEST(HexWriter, TheParserReadsBackWhatItWrites)
{
  constexpr HexLayout kWhole{false, 0, 0x30000};
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  for (size_t recordLength : {size_t{1}, size_t{16}, size_t{32}, size_t{255}}) {
    HexWriter writer(recordLength);
    writer.Data(0x0000FC00, bytes.data(), bytes.size());
    writer.Data(0x0001FFF0, bytes.data(), 100);
    writer.End();
    std::vector<uint8_t> expected(kWhole.areaSize);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + 0xFC00);
    std::copy(bytes.begin(), bytes.begin() + 100, expected.begin() + 0x1FFF0);
    std::vector<uint8_t> area(kWhole.areaSize);
    const HexResult result = ParseHex(writer.Text().data(), writer.Text().size(), area.data(), kWhole);
    ASSERT_TRUE(result.ok) << recordLength << ": " << HexErrorText(result.error);
    EXPECT_EQ(result.baseAddress, 0x0000FC00u);
    EXPECT_EQ(result.imageEnd, 0x1FFF0u + 100);
    EXPECT_TRUE(area == expected) << recordLength;
  }
}

}  // namespace
