#include "hexfile/HexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HexText.h"
#include "MemoryFileSystem.h"

using namespace hextext;

namespace {

constexpr HexLayout kAssembler{false, 0, 524288};

// Records of every length up to 255, so that many straddle the borders
// between the pieces the file is read in.
std::string LongText()
{
  std::string text;
  uint32_t address = 0;
  for (size_t i = 0; address < 480 * 1024; ++i) {
    const size_t length = 1 + (i * 37) % 255;
    if ((address >> 16) != ((address + length) >> 16) || i == 0) text += Linear(uint16_t(address >> 16));
    text += Data(uint16_t(address), Pattern(length, uint8_t(i)));
    address += uint32_t(length);
  }
  return text + Eof();
}

struct FileParse {
  HexFileResult result;
  std::vector<uint8_t> image;
};

FileParse ParseThroughFile(const std::string &text, uint64_t size)
{
  MemoryFileSystem files;
  files.Put("fw.hex", text);
  FilePtr file = files.Open("fw.hex", OpenMode::ReadExisting, nullptr);
  FileParse parse{{}, std::vector<uint8_t>(kAssembler.areaSize)};
  parse.result = ParseHexFile(*file, size, parse.image.data(), kAssembler);
  return parse;
}

TEST(ParseHexFile, ReadInPiecesItGivesWhatTheWholeTextGives)
{
  const std::string text = LongText();
  ASSERT_GT(text.size(), 1000000u);
  std::vector<uint8_t> whole(kAssembler.areaSize);
  const HexResult expected = ParseHex(text.data(), text.size(), whole.data(), kAssembler);
  ASSERT_TRUE(expected.ok);

  const FileParse parse = ParseThroughFile(text, text.size());
  ASSERT_TRUE(parse.result.readOk);
  EXPECT_TRUE(parse.result.hex.ok);
  EXPECT_EQ(parse.result.hex.imageEnd, expected.imageEnd);
  EXPECT_EQ(parse.result.hex.baseAddress, expected.baseAddress);
  EXPECT_TRUE(parse.image == whole);
}

TEST(ParseHexFile, AnErrorFarIntoTheFileIsPlacedAsInTheWholeText)
{
  const std::string good = LongText();
  // A bad digit, a bad checksum and a missing end record, each well past the first pieces.
  for (size_t at : {size_t{300001}, size_t{700000}, good.size() - Eof().size()}) {
    std::string text = good;
    const size_t record = text.rfind(':', at);
    if (at == good.size() - Eof().size()) {
      text.resize(at);
    } else if (at % 2) {
      text[record + 10] = 'G';
    } else {
      text[record + 9] = text[record + 9] == '0' ? '1' : '0';
    }
    std::vector<uint8_t> whole(kAssembler.areaSize);
    const HexResult expected = ParseHex(text.data(), text.size(), whole.data(), kAssembler);
    ASSERT_FALSE(expected.ok);
    const TextPosition where = LocateOffset(text.data(), text.size(), expected.errorOffset);

    const FileParse parse = ParseThroughFile(text, text.size());
    ASSERT_TRUE(parse.result.readOk);
    EXPECT_FALSE(parse.result.hex.ok);
    EXPECT_EQ(parse.result.hex.error, expected.error) << at;
    EXPECT_EQ(parse.result.hex.errorOffset, expected.errorOffset) << at;
    EXPECT_EQ(parse.result.where.line, where.line) << at;
    EXPECT_EQ(parse.result.where.column, where.column) << at;
    EXPECT_GT(where.line, 1000u);
  }
}

// The records that open a new piece: a line begun in text already dropped.
TEST(ParseHexFile, AnErrorOnEveryRecordNearPieceBordersIsPlacedAsInTheWholeText)
{
  std::string good = Linear(0);
  for (uint32_t address = 0; good.size() < 300 * 1024; address += 16) good += Data(uint16_t(address), Pattern(16));
  good += Eof();
  for (size_t border = 16 * 1024; border <= 256 * 1024; border *= 2) {
    for (size_t record = good.rfind(':', border - 600); record < border + 100; record = good.find(':', record + 1)) {
      std::string text = good;
      text[record + 12] = 'x';
      std::vector<uint8_t> whole(kAssembler.areaSize);
      const HexResult expected = ParseHex(text.data(), text.size(), whole.data(), kAssembler);
      const TextPosition where = LocateOffset(text.data(), text.size(), expected.errorOffset);
      const FileParse parse = ParseThroughFile(text, text.size());
      ASSERT_TRUE(parse.result.readOk);
      EXPECT_EQ(parse.result.hex.errorOffset, expected.errorOffset) << record;
      EXPECT_EQ(parse.result.where.line, where.line) << record;
      EXPECT_EQ(parse.result.where.column, where.column) << record;
    }
  }
}

TEST(ParseHexFile, AFileShorterThanItsSizeFailsAsARead)
{
  const std::string text = LongText();
  for (const FileParse &parse :
       {ParseThroughFile(text, text.size() + 1), ParseThroughFile(text.substr(0, 200000), text.size())}) {
    EXPECT_FALSE(parse.result.readOk);
    EXPECT_EQ(parse.result.readError.kind, FileErrorKind::ShortRead);
  }
}

TEST(ParseHexFile, AFailedReadGivesTheFileLayersReason)
{
  MemoryFileSystem files;
  files.Put("fw.hex", Eof());
  files.FaultsFor("fw.hex").read = {FileErrorKind::ReadFailed, "Input/output error"};
  FilePtr file = files.Open("fw.hex", OpenMode::ReadExisting, nullptr);
  std::vector<uint8_t> image(kAssembler.areaSize);
  const HexFileResult result = ParseHexFile(*file, Eof().size(), image.data(), kAssembler);
  EXPECT_FALSE(result.readOk);
  EXPECT_EQ(result.readError.kind, FileErrorKind::ReadFailed);
  EXPECT_EQ(result.readError.Text(), "Input/output error");
}

// A record ending in LF alone wherever the pieces begin and end: the same
// diagnosis, at the same line and column, as in the whole text.
TEST(ParseHexFile, ALfLineEndNearPieceBordersIsPlacedAsInTheWholeText)
{
  std::string good = Linear(0);
  for (uint32_t address = 0; good.size() < 300 * 1024; address += 16) good += Data(uint16_t(address), Pattern(16));
  good += Eof();
  size_t checked = 0;
  for (size_t border = 16 * 1024; border <= 256 * 1024; border *= 2) {
    for (size_t record = good.rfind(':', border - 600); record < border + 100; record = good.find(':', record + 1)) {
      std::string text = good;
      const size_t lineEnd = text.find("\r\n", record);
      text.erase(lineEnd, 1);  // this record alone ends in LF
      std::vector<uint8_t> whole(kAssembler.areaSize);
      const HexResult expected = ParseHex(text.data(), text.size(), whole.data(), kAssembler);
      ASSERT_EQ(expected.error, HexError::BareLineFeed);
      ASSERT_EQ(expected.errorOffset, lineEnd);
      const TextPosition where = LocateOffset(text.data(), text.size(), expected.errorOffset);
      const FileParse parse = ParseThroughFile(text, text.size());
      ASSERT_TRUE(parse.result.readOk);
      EXPECT_EQ(parse.result.hex.error, HexError::BareLineFeed) << record;
      EXPECT_EQ(parse.result.hex.errorOffset, expected.errorOffset) << record;
      EXPECT_EQ(parse.result.where.line, where.line) << record;
      EXPECT_EQ(parse.result.where.column, where.column) << record;
      EXPECT_EQ(where.column, 44u) << record;  // ":10" + address, type, 16 bytes, checksum: 43 characters
      ++checked;
    }
  }
  EXPECT_GT(checked, 50u);
}

// A file of any size made of one repeated byte, counting what is read of it.
class EndlessFile final : public File {
 public:
  EndlessFile(char fill, uint64_t size) : fill_(fill), size_(size) {}
  FileError Size(uint64_t &size) override
  {
    size = size_;
    return {};
  }
  FileError Read(void *buffer, size_t count, size_t &done) override
  {
    done = static_cast<size_t>(std::min<uint64_t>(count, size_ - read_));
    std::memset(buffer, fill_, done);
    read_ += done;
    return {};
  }
  FileError Write(const void *, size_t, size_t &done) override
  {
    done = 0;
    return {FileErrorKind::WriteFailed};
  }
  FileError Truncate() override { return {FileErrorKind::WriteFailed}; }
  uint64_t read_ = 0;

 private:
  char fill_;
  uint64_t size_;
};

TEST(ParseHexFile, AHugeFileIsJudgedOnItsFirstBytesAlone)
{
  constexpr uint64_t kFiveGigabytes = 5ull << 30;
  for (char fill : {'\0', ':'}) {
    EndlessFile file(fill, kFiveGigabytes);
    std::vector<uint8_t> image(kAssembler.areaSize);
    const HexFileResult result = ParseHexFile(file, kFiveGigabytes, image.data(), kAssembler);
    ASSERT_TRUE(result.readOk);
    EXPECT_FALSE(result.hex.ok);
    EXPECT_EQ(result.hex.error, fill ? HexError::BadHexDigit : HexError::BadStartCode);
    EXPECT_EQ(result.where.line, 1u);
    EXPECT_EQ(result.where.column, fill ? 2u : 1u);
    EXPECT_LE(file.read_, 1u << 20) << "read on past the bad byte";
  }
}

}  // namespace
