#include <gtest/gtest.h>

#include <string>

#include "Doubles.h"
#include "imgmerge/Log.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  LogTest() { log.SetWindow(&window); }

  FixedClock clock;
  RecordingDebugOutput debugOutput;
  RecordingWindow window;
  Log log{clock, &debugOutput};
};

TEST_F(LogTest, LineCarriesNumberTimeMessageAndLineEnd)
{
  log.LogMessage("open %s: %d", "a.hex", -3);
  const std::string expected = "0000#14:05:09:042>> open a.hex: -3\r\n";
  ASSERT_EQ(debugOutput.lines.size(), 1u);
  EXPECT_EQ(debugOutput.lines[0], expected);
  ASSERT_EQ(window.appends.size(), 1u);
  EXPECT_EQ(window.appends[0].controlId, 1011);
  EXPECT_EQ(window.appends[0].text, expected);
}

TEST_F(LogTest, NumbersCountOnAndShowAllDigitsFromTenThousand)
{
  for (int i = 0; i < 7; ++i) log.LogMessage("x");
  clock.time = LocalTime{0, 0, 0, 7};
  log.LogMessage("seventh");
  EXPECT_EQ(window.appends.back().text, "0007#00:00:00:007>> seventh\r\n");
  for (int i = 8; i < 10000; ++i) log.LogMessage("x");
  log.LogMessage("y");
  EXPECT_EQ(window.appends.back().text.substr(0, 6), "10000#");
}

TEST_F(LogTest, WithoutWindowLinesReachTheDebuggerAloneAndStillCount)
{
  Log early(clock, &debugOutput);
  early.LogMessage("first");
  early.SetWindow(&window);
  early.LogMessage("second");
  ASSERT_EQ(debugOutput.lines.size(), 2u);
  ASSERT_EQ(window.appends.size(), 1u);
  EXPECT_EQ(window.appends[0].text, "0001#14:05:09:042>> second\r\n");
}

TEST_F(LogTest, PercentInAnArgumentIsShownUnchanged)
{
  log.LogMessage("无法打开文件%s", "C:\\100%d\\%s.hex");
  EXPECT_EQ(window.appends[0].text, "0000#14:05:09:042>> 无法打开文件C:\\100%d\\%s.hex\r\n");
}

TEST_F(LogTest, LongLineIsCutToTheLineLimitAndKeepsItsEnd)
{
  log.LogMessage("%s", std::string(20000, 'a').c_str());
  const std::string &line = debugOutput.lines[0];
  EXPECT_EQ(line.size(), kMaxLogLineLength);
  EXPECT_EQ(line.substr(line.size() - 3), "a\r\n");
  // The window shows the append buffer's cut of it.
  EXPECT_EQ(window.appends[0].text.size(), 511u);
}

// Like code page 936: ASCII in one byte, every other character in two.
size_t DoubleByteWidth(uint32_t codePoint)
{
  return codePoint < 0x80 ? 1 : 2;
}

std::string Repeat(const std::string &piece, size_t count)
{
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST_F(LogTest, LineLimitCountsInTheCodePage)
{
  Log wide(clock, &debugOutput, DoubleByteWidth);
  wide.LogMessage("%s", Repeat("中", 6000).c_str());
  // 20 head characters and the line end leave 10217: 5108 double-byte characters.
  EXPECT_EQ(debugOutput.lines.back(), "0000#14:05:09:042>> " + Repeat("中", 5108) + "\r\n");
}

struct AppendCase {
  const char *name;
  std::string text;
  std::string shown;
  CodePageWidth width = Utf8Width;
};

void PrintTo(const AppendCase &c, std::ostream *out)
{
  *out << c.name;
}

class AppendLogTextTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendLogTextTest, ShowsTheTextAsTheAppendBufferLeavesIt)
{
  RecordingWindow window;
  AppendLogText(window, 1011, GetParam().text, GetParam().width);
  ASSERT_EQ(window.appends.size(), 1u);
  EXPECT_EQ(window.appends[0].controlId, 1011);
  EXPECT_EQ(window.appends[0].text, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendLogTextTest,
    ::testing::Values(AppendCase{"Empty", "", ""}, AppendCase{"NoLineEnd", "abc", "abc\r\n"},
                      AppendCase{"EndsInLineFeed", "abc\n", "abc\n"}, AppendCase{"EndsInCrLf", "abc\r\n", "abc\r\n"},
                      AppendCase{"Percent", "100%s%d", "100%s%d\r\n"},
                      AppendCase{"JustBelowBuffer", std::string(511, 'b'), std::string(511, 'b') + "\r\n"},
                      AppendCase{"FillsBuffer", std::string(512, 'c'), std::string(510, 'c') + "\n"},
                      AppendCase{"SixHundred", std::string(600, 'd'), std::string(510, 'd') + "\n"},
                      // 1 + 3k bytes: the cut backs off to a whole character.
                      AppendCase{"CutKeepsUtf8Whole", "a" + Repeat("中", 200), "a" + Repeat("中", 169) + "\n"},
                      AppendCase{"StrayBytesCountOneEach", std::string(600, '\xFF'), std::string(510, '\xFF') + "\n"},
                      // The same text takes 401 bytes in a double-byte code page: it fits.
                      AppendCase{"DoubleByteFits", "a" + Repeat("中", 200), "a" + Repeat("中", 200) + "\r\n",
                                 DoubleByteWidth},
                      AppendCase{"DoubleByteCutKeepsCharactersWhole", "a" + Repeat("中", 300),
                                 "a" + Repeat("中", 254) + "\n", DoubleByteWidth}),
    [](const ::testing::TestParamInfo<AppendCase> &info) { return std::string(info.param.name); });

}  // namespace
