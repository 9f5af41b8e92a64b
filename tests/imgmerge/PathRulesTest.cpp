#include <gtest/gtest.h>

#include <string>

#include "imgmerge/PathRules.h"

namespace {

struct PathCase {
  const char *name;
  PathStyle style;
  std::string source;
  std::string upperCased;
  std::string binPath;
};

void PrintTo(const PathCase &c, std::ostream *out)
{
  *out << c.name;
}

class PathRulesTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRulesTest, UpperCasesAndNamesTheBinFileBesideItsSource)
{
  const PathCase &c = GetParam();
  std::string path = c.source;
  UpperCasePath(path, c.style);
  EXPECT_EQ(path, c.upperCased);
  EXPECT_EQ(BinPathFor(c.source, c.style), c.binPath);
  EXPECT_EQ(BinPathFor(path, c.style), c.binPath);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathRulesTest,
    ::testing::Values(
        PathCase{"WindowsPlain", PathStyle::Windows, "C:\\fw\\app.hex", "C:\\FW\\APP.HEX", "C:\\FW\\APP.BIN"},
        // The first ".HEX" of the folder must not name the output.
        PathCase{"WindowsHexInFolder", PathStyle::Windows, "C:\\x.hex.old\\app.hex", "C:\\X.HEX.OLD\\APP.HEX",
                 "C:\\X.HEX.OLD\\APP.BIN"},
        PathCase{"WindowsForwardSlash", PathStyle::Windows, "c:/a.hex/b.hex", "C:/A.HEX/B.HEX", "C:/A.HEX/B.BIN"},
        PathCase{"WindowsDriveRelative", PathStyle::Windows, "d:app.hex.txt", "D:APP.HEX.TXT", "D:APP.BIN"},
        PathCase{"PosixFolderKeepsCase", PathStyle::Posix, "/work/Fw.hex.d/app.Hex", "/work/Fw.hex.d/APP.HEX",
                 "/work/Fw.hex.d/APP.BIN"},
        PathCase{"PosixBareName", PathStyle::Posix, "app.hex", "APP.HEX", "APP.BIN"},
        PathCase{"PosixBackslashIsPartOfTheName", PathStyle::Posix, "dir\\a.hex", "DIR\\A.HEX", "DIR\\A.BIN"},
        PathCase{"NonAsciiBytesStay", PathStyle::Posix, "/data/固件v1.hex", "/data/固件V1.HEX", "/data/固件V1.BIN"},
        // Without ".HEX" the output is appended to, never the source itself.
        PathCase{"NoHexExtension", PathStyle::Posix, "out/fw.ihx", "out/FW.IHX", "out/FW.IHX.BIN"},
        PathCase{"EmptyPath", PathStyle::Windows, "", "", ".BIN"}),
    [](const ::testing::TestParamInfo<PathCase> &info) { return std::string(info.param.name); });

// A folder given for the BIN files takes the file name alone, by the path's own separators.
TEST(BinPathFor, InAGivenFolderTakesTheFileNameOnly)
{
  EXPECT_EQ(BinPathFor("src/fw.hex.d/app.hex", PathStyle::Posix, "out"), "out/APP.BIN");
  EXPECT_EQ(BinPathFor("src/app.hex", PathStyle::Posix, "out/"), "out/APP.BIN");
  EXPECT_EQ(BinPathFor("dir\\a.hex", PathStyle::Posix, "out"), "out/DIR\\A.BIN");
  EXPECT_EQ(BinPathFor("C:\\fw\\app.hex", PathStyle::Windows, "D:\\bins\\"), "D:\\bins\\APP.BIN");
  EXPECT_EQ(BinPathFor("c:app.hex", PathStyle::Windows, "e:\\b"), "e:\\b\\APP.BIN");
  EXPECT_EQ(BinPathFor("c:app.hex", PathStyle::Windows, "e:"), "e:APP.BIN");  // the drive's own folder
}

}  // namespace
