#include "upgen/ImageLoader.h"

#include <gtest/gtest.h>

#include <vector>

#include "HexText.h"
#include "MemoryFileSystem.h"

using namespace hextext;

namespace {

TEST(FormatFromPath, OnlyTheFileNameDecidesAndHexWins)
{
  struct Case {
    const char *path;
    ImageFormat format;
  };
  const Case cases[] = {
      {"app.hex", ImageFormat::Hex},
      {"APP.HEX", ImageFormat::Hex},
      {"app.hex.bin", ImageFormat::Hex},
      {"app.HeX.old", ImageFormat::Hex},
      {"app.bin", ImageFormat::Bin},
      {"app.txt", ImageFormat::Unknown},
      {"fw/x.hex.old/app.bin", ImageFormat::Bin},
      {"C:\\x.hex.old\\app.bin", ImageFormat::Bin},
      {"dir.bin/app.txt", ImageFormat::Unknown},
      {"C:app.hex", ImageFormat::Hex},
  };
  for (const Case &c : cases) EXPECT_EQ(FormatFromPath(c.path), c.format) << c.path;
}

class LoadImageFileTest : public testing::Test {
 protected:
  bool Load(const std::string &path)
  {
    area_.assign(kImageAreaSize, 0);
    failure_ = LoadFailure{};
    length_ = 0xDEAD;
    const bool ok = LoadImageFile(files_, path, area_.data(), length_, &failure_);
    EXPECT_EQ(files_.OpenFiles(), 0) << "file left open";
    return ok;
  }

  MemoryFileSystem files_;
  std::vector<uint8_t> area_;
  uint32_t length_ = 0;
  LoadFailure failure_;
};

TEST_F(LoadImageFileTest, MissingFileFailsAndLeavesAnEmptyFileBehind)
{
  EXPECT_FALSE(Load("gone.hex"));
  EXPECT_EQ(failure_.error, LoadError::EmptyFile);
  ASSERT_TRUE(files_.Exists("gone.hex"));
  EXPECT_TRUE(files_.Contents("gone.hex").empty());
}

TEST_F(LoadImageFileTest, FileLayerFailuresFailTheLoad)
{
  files_.Put("locked.hex", Eof());
  files_.FaultsFor("locked.hex").open = {FileErrorKind::PermissionDenied};
  EXPECT_FALSE(Load("locked.hex"));
  EXPECT_EQ(failure_.error, LoadError::CannotOpen);

  files_.Put("bad.hex", Eof());
  files_.FaultsFor("bad.hex").read = {FileErrorKind::ReadFailed};
  EXPECT_FALSE(Load("bad.hex"));
  EXPECT_EQ(failure_.error, LoadError::ReadFailed);
}

TEST_F(LoadImageFileTest, TheFileLayersReasonIsKeptAndDescribed)
{
  files_.Put("locked.hex", Eof());
  files_.FaultsFor("locked.hex").open = {FileErrorKind::PermissionDenied};
  EXPECT_FALSE(Load("locked.hex"));
  EXPECT_EQ(failure_.file.kind, FileErrorKind::PermissionDenied);
  EXPECT_EQ(DescribeLoadFailure("locked.hex", failure_), "locked.hex: cannot open the file: Permission denied");

  files_.Put("bad.bin", MemoryFileSystem::Bytes{1, 2});
  files_.FaultsFor("bad.bin").read = {FileErrorKind::ReadFailed, "Input/output error"};
  EXPECT_FALSE(Load("bad.bin"));
  EXPECT_EQ(DescribeLoadFailure("bad.bin", failure_), "bad.bin: cannot read the file: Input/output error");

  files_.Put("short.hex", Data(0, Pattern(16)) + Eof());
  files_.FaultsFor("short.hex").readLimit = 4;
  EXPECT_FALSE(Load("short.hex"));
  EXPECT_EQ(failure_.file.kind, FileErrorKind::ShortRead);

  files_.Put("empty.hex", "");
  EXPECT_FALSE(Load("empty.hex"));
  EXPECT_FALSE(failure_.file.failed()) << "the layer did not fail";
  EXPECT_EQ(DescribeLoadFailure("empty.hex", failure_), "empty.hex: the file is empty");
}

TEST_F(LoadImageFileTest, AFileTheCallerOpenedIsLoadedAsItsNameSays)
{
  files_.Put("app.bin", MemoryFileSystem::Bytes{1, 2, 3, 4, 5});
  area_.assign(kImageAreaSize, 0);
  {
    FilePtr file = files_.Open("app.bin", OpenMode::ReadExisting, nullptr);
    ASSERT_TRUE(LoadImageFile(*file, "app.bin", area_.data(), length_));
  }
  EXPECT_EQ(length_, 8u);
  EXPECT_EQ(area_[4], 5);
}

TEST_F(LoadImageFileTest, NameWithoutHexOrBinFails)
{
  files_.Put("app.txt", Eof());
  EXPECT_FALSE(Load("app.txt"));
  EXPECT_EQ(failure_.error, LoadError::UnknownFormat);
}

TEST_F(LoadImageFileTest, BinIsCopiedAndPaddedToFourBytes)
{
  files_.Put("app.bin", MemoryFileSystem::Bytes{1, 2, 3, 4, 5});
  ASSERT_TRUE(Load("app.bin"));
  EXPECT_EQ(length_, 8u);
  EXPECT_EQ(std::vector<uint8_t>(area_.begin(), area_.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(LoadImageFileTest, BinMustFitTheImageArea)
{
  files_.Put("full.bin", MemoryFileSystem::Bytes(kImageAreaSize, 0xEE));
  ASSERT_TRUE(Load("full.bin"));
  EXPECT_EQ(length_, kImageAreaSize);

  files_.Put("big.bin", MemoryFileSystem::Bytes(kImageAreaSize + 1, 0xEE));
  EXPECT_FALSE(Load("big.bin"));
  EXPECT_EQ(failure_.error, LoadError::BinTooLarge);
}

TEST_F(LoadImageFileTest, HexInAFolderNamedLikeHexIsStillBin)
{
  files_.Put("x.hex.old/app.bin", MemoryFileSystem::Bytes{9, 9, 9, 9});
  ASSERT_TRUE(Load("x.hex.old/app.bin"));
  EXPECT_EQ(area_[0], 9);
}

TEST_F(LoadImageFileTest, HexNearTheLimitPadsToAtMostTheLimit)
{
  // Ends at 307,197: accepted, padded to 307,200.
  files_.Put("edge.hex", Linear(4) + Data(0xAFED, Pattern(16)) + Eof());
  ASSERT_TRUE(Load("edge.hex"));
  EXPECT_EQ(length_, kHexImageLimit);
}

TEST_F(LoadImageFileTest, BadHexKeepsWhereAndWhy)
{
  files_.Put("app.hex", Data(0, {1}) + ":0100010001FF\r\n" + Eof());
  EXPECT_FALSE(Load("app.hex"));
  EXPECT_EQ(failure_.error, LoadError::BadHex);
  EXPECT_EQ(DescribeLoadFailure("app.hex", failure_), "app.hex:2:12: checksum mismatch");

  files_.Put("type.hex", Record(7, 0, {}) + Eof());
  EXPECT_FALSE(Load("type.hex"));
  EXPECT_EQ(DescribeLoadFailure("type.hex", failure_), "type.hex:1:8: unknown record type 0x07");
}

}  // namespace
