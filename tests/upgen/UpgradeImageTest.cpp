#include "upgen/UpgradeImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BoundedChild.h"
#include "HexText.h"
#include "MemoryFileSystem.h"
#include "ScratchDir.h"

using namespace hextext;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Header(uint8_t major, uint8_t minor, uint32_t length, uint32_t sum)
{
  return {0xAA,
          0xBB,
          major,
          minor,
          uint8_t(length >> 24),
          uint8_t(length >> 16),
          uint8_t(length >> 8),
          uint8_t(length),
          uint8_t(sum >> 24),
          uint8_t(sum >> 16),
          uint8_t(sum >> 8),
          uint8_t(sum),
          0,
          0,
          0,
          0};
}

Bytes Concat(Bytes a, const Bytes &b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(BuildUpgradeHeader, LaysOutMarkerVersionLengthAndSumBigEndian)
{
  const Bytes image(307200, 0xFF);
  uint8_t header[kUpgradeHeaderSize];
  BuildUpgradeHeader(3, 7, image.data(), 307200, header);
  EXPECT_EQ(Bytes(header, header + 16), Header(3, 7, 307200, 0x04AB5000));
}

// The status line of each outcome, byte for byte as the dialog shows it.
TEST(ConvertStatusText, GivesEachOutcomeItsStatusLine)
{
  const std::pair<ConvertStatus, const char *> kLines[] = {
      {ConvertStatus::Converted, "转换文件成功，新文件名为原文件名+“.bin”后缀!"},
      {ConvertStatus::NoMemory, "申请内存失败!"},
      {ConvertStatus::NoPath, "请先选择目标文件!"},
      {ConvertStatus::LoadFailed, "HEX转BIN失败!"},
      {ConvertStatus::CreateFailed, "创建转换文件失败!"},
      {ConvertStatus::WriteFailed, "写文件失败!"},
  };
  for (const auto &[status, line] : kLines) EXPECT_STREQ(ConvertStatusText(status), line);
}

class ConvertTest : public testing::Test {
 protected:
  const char *Convert(const std::string &path, uint8_t major = 1, uint8_t minor = 0)
  {
    const ConvertStatus status = ConvertToUpgradeImage(files_, path, major, minor, &detail_);
    EXPECT_EQ(files_.OpenFiles(), 0) << "file left open";
    return ConvertStatusText(status);
  }
  MemoryFileSystem files_;
  ConvertDetail detail_;
};

TEST_F(ConvertTest, EndRecordOnlyGivesAHeaderAlone)
{
  files_.Put("app.hex", Eof());
  EXPECT_STREQ(Convert("app.hex"), "转换文件成功，新文件名为原文件名+“.bin”后缀!");
  EXPECT_EQ(files_.Contents("app.hex.bin"), Header(1, 0, 0, 0));
}

TEST_F(ConvertTest, FiveByteBinIsPaddedAndSummed)
{
  files_.Put("app.bin", Bytes{1, 2, 3, 4, 5});
  EXPECT_STREQ(Convert("app.bin", 2, 9), upgen_status::kConverted);
  EXPECT_EQ(files_.Contents("app.bin.bin"), Concat(Header(2, 9, 8, 15), {1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(ConvertTest, HexImageIsWrittenBehindTheHeader)
{
  files_.Put("fw.hex.bin", Linear(0x0800) + Data(0, {0x10, 0x20}) + Data(4, {0x30}) + Eof());
  EXPECT_STREQ(Convert("fw.hex.bin"), upgen_status::kConverted);
  EXPECT_EQ(files_.Contents("fw.hex.bin.bin"), Concat(Header(1, 0, 8, 0x60), {0x10, 0x20, 0, 0, 0x30, 0, 0, 0}));
}

TEST_F(ConvertTest, SecondConvertReplacesTheFirstOutput)
{
  files_.Put("app.bin", Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  Convert("app.bin");
  files_.Put("app.bin", Bytes{7});
  EXPECT_STREQ(Convert("app.bin"), upgen_status::kConverted);
  EXPECT_EQ(files_.Contents("app.bin.bin"), Concat(Header(1, 0, 4, 7), {7, 0, 0, 0}));
}

TEST_F(ConvertTest, EmptyPathAsksForAFileAndTouchesNothing)
{
  EXPECT_STREQ(Convert(""), "请先选择目标文件!");
  EXPECT_EQ(files_.FileCount(), 0u);
}

TEST_F(ConvertTest, LoadFailuresWriteNoOutput)
{
  files_.Put("bad.hex", ":00000001FE\r\n");
  files_.Put("empty.bin", Bytes{});
  for (const char *path : {"bad.hex", "empty.bin", "missing.hex", "app.txt"}) {
    EXPECT_STREQ(Convert(path), "HEX转BIN失败!") << path;
    EXPECT_FALSE(files_.Exists(std::string(path) + ".bin")) << path;
  }
  // As the dialog always has, a missing input is created empty.
  EXPECT_TRUE(files_.Exists("missing.hex"));
}

TEST_F(ConvertTest, OutputThatCannotBeCreated)
{
  files_.Put("app.bin", Bytes{1});
  files_.FaultsFor("app.bin.bin").open = {FileErrorKind::PermissionDenied};
  EXPECT_STREQ(Convert("app.bin"), "创建转换文件失败!");
}

TEST_F(ConvertTest, FailedOrShortWriteIsReportedAndTheFileLeftAsWritten)
{
  files_.Put("app.bin", Bytes(100, 1));
  files_.FaultsFor("app.bin.bin").write = {FileErrorKind::WriteFailed};
  EXPECT_STREQ(Convert("app.bin"), "写文件失败!");
  EXPECT_TRUE(files_.Contents("app.bin.bin").empty());

  files_.FaultsFor("app.bin.bin") = {};
  files_.FaultsFor("app.bin.bin").writeLimit = 50;
  EXPECT_STREQ(Convert("app.bin"), upgen_status::kWriteFailed);
  EXPECT_EQ(files_.Contents("app.bin.bin").size(), 50u);
}

TEST_F(ConvertTest, TheOutputsReasonIsKept)
{
  struct Case {
    const char *name;
    void (*fault)(MemoryFileSystem::Faults &);
    ConvertStatus status;
    FileErrorKind kind;
  };
  const Case cases[] = {
      {"open", [](MemoryFileSystem::Faults &f) { f.open = {FileErrorKind::NotFound}; }, ConvertStatus::CreateFailed,
       FileErrorKind::NotFound},
      {"write", [](MemoryFileSystem::Faults &f) { f.write = {FileErrorKind::WriteFailed}; }, ConvertStatus::WriteFailed,
       FileErrorKind::WriteFailed},
      {"short write", [](MemoryFileSystem::Faults &f) { f.writeLimit = 3; }, ConvertStatus::WriteFailed,
       FileErrorKind::ShortWrite},
      {"cut", [](MemoryFileSystem::Faults &f) { f.truncate = {FileErrorKind::PermissionDenied}; },
       ConvertStatus::WriteFailed, FileErrorKind::PermissionDenied},
  };
  for (const Case &c : cases) {
    MemoryFileSystem files;
    files.Put("app.bin", Bytes{1});
    c.fault(files.FaultsFor("app.bin.bin"));
    ConvertDetail detail;
    EXPECT_EQ(ConvertToUpgradeImage(files, "app.bin", 1, 0, &detail), c.status) << c.name;
    EXPECT_EQ(detail.output.kind, c.kind) << c.name;
    EXPECT_EQ(detail.outputPath, "app.bin.bin") << c.name;
  }
  ConvertDetail converted;
  files_.Put("app.bin", Bytes{1});
  EXPECT_EQ(ConvertToUpgradeImage(files_, "app.bin", 1, 0, &converted), ConvertStatus::Converted);
  EXPECT_FALSE(converted.output.failed());
}

TEST_F(ConvertTest, AnInputTheCallerOpenedIsConvertedAndClosed)
{
  files_.Put("app.bin", Bytes{1, 2, 3, 4, 5});
  FilePtr input = files_.Open("app.bin", OpenMode::ReadExisting, nullptr);
  EXPECT_EQ(ConvertToUpgradeImage(files_, std::move(input), "app.bin", 2, 9, &detail_), ConvertStatus::Converted);
  EXPECT_EQ(files_.OpenFiles(), 0);
  EXPECT_EQ(files_.Contents("app.bin.bin"), Concat(Header(2, 9, 8, 15), {1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(ConvertTest, AnOldLongerOutputKeepsNothingBeyondWhatWasWritten)
{
  files_.Put("app.bin", Bytes(100, 1));
  files_.Put("app.bin.bin", Bytes(5000, 0xEE));
  files_.FaultsFor("app.bin.bin").writeLimit = 50;
  EXPECT_STREQ(Convert("app.bin"), upgen_status::kWriteFailed);
  EXPECT_EQ(files_.Contents("app.bin.bin"), Concat(Header(1, 0, 100, 100), Bytes(34, 1)));

  files_.FaultsFor("app.bin.bin") = {};
  files_.FaultsFor("app.bin.bin").truncate = {FileErrorKind::WriteFailed};
  files_.Put("app.bin.bin", Bytes(5000, 0xEE));
  EXPECT_STREQ(Convert("app.bin"), upgen_status::kWriteFailed) << "an output that cannot be cut to length";
}

// The same command on the real file system.
using ConvertOnDiskTest = ScratchDirTest;

TEST_F(ConvertOnDiskTest, WriteToAFullDeviceIsAFailure)
{
  WriteFile(dir_ / "app.hex", Data(0, {1, 2, 3, 4}) + Eof());
  std::filesystem::create_symlink("/dev/full", dir_ / "app.hex.bin");
  EXPECT_EQ(ConvertToUpgradeImage(HostFileSystem(), (dir_ / "app.hex").string(), 1, 0), ConvertStatus::WriteFailed);
}

TEST_F(ConvertOnDiskTest, PathsLongerThanTheOldBuffersWork)
{
  std::filesystem::path folder = dir_;
  for (int i = 0; i < 8; ++i) folder /= std::string(40, char('a' + i));
  std::filesystem::create_directories(folder);
  const std::filesystem::path input = folder / "firmware.hex";
  ASSERT_GT(input.string().size(), 300u);
  WriteFile(input, Data(0, {5, 6, 7, 8}) + Eof());

  EXPECT_EQ(ConvertToUpgradeImage(HostFileSystem(), input.string(), 1, 0), ConvertStatus::Converted);
  EXPECT_EQ(ReadBytes(input.string() + ".bin"), Concat(Header(1, 0, 4, 26), {5, 6, 7, 8}));
}

TEST_F(ConvertOnDiskTest, AnOldLongerOutputIsCutToTheNewImage)
{
  WriteFile(dir_ / "app.hex", Data(0, {5, 6, 7, 8}) + Eof());
  WriteFile(dir_ / "app.hex.bin", std::string(100000, 'x'));
  EXPECT_EQ(ConvertToUpgradeImage(HostFileSystem(), (dir_ / "app.hex").string(), 1, 0), ConvertStatus::Converted);
  EXPECT_EQ(ReadBytes(dir_ / "app.hex.bin"), Concat(Header(1, 0, 4, 26), {5, 6, 7, 8}));
}

// Gigabytes of zeros that take no room on disk: the first byte is wrong, and
// the tool must say so without reading, or making room for, the rest.
TEST_F(ConvertOnDiskTest, AHugeFileFailsOnItsFirstByteInBoundedMemoryAndTime)
{
  const std::filesystem::path huge = dir_ / "huge.hex";
  ASSERT_TRUE(std::ofstream(huge).good());
  std::filesystem::resize_file(huge, 5ull << 30);

  // 64 MiB more than the process has: far below the file's size.
  const BoundedRun run = RunBounded(
      [&] {
        ConvertDetail detail;
        const ConvertStatus status = ConvertToUpgradeImage(HostFileSystem(), huge.string(), 1, 0, &detail);
        return std::string(ConvertStatusText(status)) + "\n" + DescribeLoadFailure("huge.hex", detail.load);
      },
      64u << 20);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.text, std::string(upgen_status::kLoadFailed) + "\nhuge.hex:1:1: expected ':' at the start of a record");
  EXPECT_LT(run.seconds, 2.0) << "the whole file was read";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "huge.hex.bin"));
}

}  // namespace
