#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BoundedChild.h"
#include "Doubles.h"
#include "HexText.h"
#include "ScratchDir.h"
#include "imgmerge/HexToBin.h"

namespace {

using hextext::Data;
using hextext::Eof;
using hextext::Linear;
using hextext::Pattern;
using Bytes = MemoryFileSystem::Bytes;

const std::string kSource = "C:\\fw\\app.hex";
// In the Windows style the whole path is upper-cased, folders included, and the binary file takes
// the same path with another extension.
const std::string kUpperSource = "C:\\FW\\APP.HEX";
const std::string kBin = "C:\\FW\\APP.BIN";

std::string Format(const char *format, const std::string &argument)
{
  char text[512];
  std::snprintf(text, sizeof text, format, argument.c_str());
  return text;
}

std::string Format(const char *format, int argument)
{
  char text[512];
  std::snprintf(text, sizeof text, format, argument);
  return text;
}

class HexToBinTest : public ::testing::Test {
 protected:
  HexToBinTest() { log.SetWindow(&window); }

  BinConversion Convert(std::string path = kSource, PathStyle style = PathStyle::Windows)
  {
    const BinConversion result = ConvertHexToBin(ConverterEnvironment{files, log, question, style}, path);
    convertedPath = path;
    return result;
  }

  std::string Start(const std::string &path = kSource) { return Format(convert_text::kStart, path); }

  std::string Converted(size_t hexSize, uint32_t binSize, const std::string &binPath = kBin)
  {
    char text[512];
    std::snprintf(text, sizeof text, convert_text::kConverted, static_cast<int>(hexSize), static_cast<int>(binSize),
                  binPath.c_str());
    return text;
  }

  MemoryFileSystem memory;
  ModeFaultFileSystem files{memory};
  FixedClock clock;
  RecordingWindow window;
  Log log{clock, nullptr};
  ScriptedOverwrite question;
  std::string convertedPath;
};

// 0x1000 up to 0x1FFE: 8192 bytes, a multiple of 4 only after two zero bytes.
const std::string kHex = Data(0x1000, Pattern(0x80)) + Data(0x1F7E, Pattern(0x80, 0x40)) + Eof();
constexpr uint32_t kStart = 0x1000;
// The data ends at 0x1F7E + 0x80 = 0x1FFE, or 8,190 bytes, and the size is rounded up to 8,192.
constexpr uint32_t kBinSize = 0x2000;

TEST_F(HexToBinTest, WritesTheImageFromAddressZeroBesideTheSource)
{
  memory.Put(kSource, kHex);
  const BinConversion result = Convert();
  EXPECT_EQ(result.outcome, ConversionOutcome::Converted);
  EXPECT_EQ(result.binPath, kBin);
  EXPECT_EQ(result.startAddress, kStart);
  EXPECT_EQ(result.binSize, kBinSize);

  Bytes expected(kBinSize, 0);
  const Bytes first = Pattern(0x80), last = Pattern(0x80, 0x40);
  std::copy(first.begin(), first.end(), expected.begin() + 0x1000);
  std::copy(last.begin(), last.end(), expected.begin() + 0x1F7E);
  EXPECT_EQ(memory.Contents(kBin), expected);

  EXPECT_EQ(window.Messages(), (std::vector<std::string>{Start(), Converted(kHex.size(), kBinSize)}));
  EXPECT_EQ(convertedPath, kUpperSource);
  EXPECT_TRUE(question.asked.empty());
  EXPECT_EQ(memory.OpenFiles(), 0);
}

TEST_F(HexToBinTest, SuccessLineShowsAsTwoLinesTheSecondBeginningWithTheComma)
{
  memory.Put(kSource, kHex);
  Convert();
  const std::string &text = window.appends.back().text;
  EXPECT_NE(text.find(").\r\n,BIN数据并保存在C:\\FW\\APP.BIN\r\n"), std::string::npos) << text;
}

TEST_F(HexToBinTest, EndOfFileRecordAloneGivesAnEmptyBinFile)
{
  memory.Put(kSource, Eof());
  const BinConversion result = Convert();
  EXPECT_EQ(result.binPath, kBin);
  EXPECT_EQ(result.startAddress, 0u);
  EXPECT_EQ(result.binSize, 0u);
  EXPECT_TRUE(memory.Contents(kBin).empty());
  EXPECT_EQ(window.Messages().back(), Converted(Eof().size(), 0));
}

TEST_F(HexToBinTest, ImageEndingAtTheAreaEndConvertsOneByteMoreIsRefused)
{
  const std::string fits = Linear(0x0007) + Data(0xFFFF, {0x5A}) + Eof();
  memory.Put(kSource, fits);
  BinConversion result = Convert();
  EXPECT_EQ(result.binSize, 524288u);
  EXPECT_EQ(memory.Contents(kBin).back(), 0x5A);

  const std::string beyond = Linear(0x0007) + Data(0xFFFF, {1, 2}) + Eof();
  const std::string other = "C:\\fw\\big.hex";
  memory.Put(other, beyond);
  result = Convert(other);
  EXPECT_EQ(window.Messages().back(), Format(convert_text::kTooLarge, 524288));
  EXPECT_EQ(result.binSize, 0u);
  EXPECT_EQ(result.startAddress, 0x7FFFFu);
  EXPECT_FALSE(memory.Exists("C:\\FW\\BIG.BIN"));
}

TEST_F(HexToBinTest, FlashAddressesAreNotRebasedAndSoTooLarge)
{
  memory.Put(kSource, Linear(0x0800) + Data(0, Pattern(16)) + Eof());
  const BinConversion result = Convert();
  EXPECT_EQ(window.Messages().back(), Format(convert_text::kTooLarge, 524288));
  EXPECT_EQ(result.startAddress, 0x08000000u);
  EXPECT_TRUE(result.binPath.empty());
}

TEST_F(HexToBinTest, OnPosixOnlyTheFileNameIsUpperCased)
{
  const std::string source = "/Work/fw/app.hex";
  memory.Put(source, kHex);
  const BinConversion result = Convert(source, PathStyle::Posix);
  EXPECT_EQ(result.binPath, "/Work/fw/APP.BIN");
  EXPECT_EQ(convertedPath, "/Work/fw/APP.HEX");
  EXPECT_TRUE(memory.Exists("/Work/fw/APP.BIN"));
}

TEST_F(HexToBinTest, AskTheOverwriteQuestionWithItsCaptionAndText)
{
  memory.Put(kSource, kHex);
  memory.Put(kBin, Bytes{1});
  Convert();
  ASSERT_EQ(question.asked.size(), 1u);
  EXPECT_EQ(question.asked[0].first, "HEX转BIN");
  EXPECT_EQ(question.asked[0].second, "BIN文件已存在,是否覆盖原文件?\n");
}

TEST_F(HexToBinTest, PercentInThePathIsLoggedUnchanged)
{
  const std::string source = "C:\\100%d\\%s.hex";
  Convert(source);
  EXPECT_EQ(window.Messages(),
            (std::vector<std::string>{Format(convert_text::kStart, source), Format(convert_text::kEmptyFile, source)}));
}

// One row of the converter's ways out.
struct WayOut {
  const char *name;
  std::function<void(MemoryFileSystem &, ModeFaultFileSystem &)> arrange;
  std::vector<OverwriteAnswer> answers;
  std::function<std::vector<std::string>()> lines;  // after the start line
  bool binPathSet;
  uint32_t start;
  uint32_t binSize;
  ConversionOutcome outcome;
};

void PrintTo(const WayOut &c, std::ostream *out)
{
  *out << c.name;
}

const Bytes kOldBin{0xDE, 0xAD};
const std::string kBrokenHex = [] {
  std::string text = Data(0x0300, {1, 2, 3});
  text[3] = 'X';  // a non-hexadecimal character inside the address
  return Data(0x0200, {7}) + text + Eof();
}();

void SourceIsValid(MemoryFileSystem &memory)
{
  memory.Put(kSource, kHex);
}
void BinExists(MemoryFileSystem &memory)
{
  SourceIsValid(memory);
  memory.Put(kBin, kOldBin);
}

const WayOut kWaysOut[] = {
    {"SourceCannotBeOpened",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kSource).open = {FileErrorKind::PermissionDenied};
     },
     {},
     [] { return std::vector<std::string>{Format(convert_text::kCannotOpen, kSource)}; },
     false,
     0,
     0,
     ConversionOutcome::SourceFailed},
    {"SourceMissingIsCreatedEmpty",
     [](MemoryFileSystem &, ModeFaultFileSystem &) {},
     {},
     [] { return std::vector<std::string>{Format(convert_text::kEmptyFile, kSource)}; },
     false,
     0,
     0,
     ConversionOutcome::SourceFailed},
    {"SourceEmpty",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { m.Put(kSource, ""); },
     {},
     [] { return std::vector<std::string>{Format(convert_text::kEmptyFile, kSource)}; },
     false,
     0,
     0,
     ConversionOutcome::SourceFailed},
    {"ReadFails",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kSource).read = {FileErrorKind::ReadFailed};
     },
     {},
     [] { return std::vector<std::string>{}; },
     false,
     0,
     0,
     ConversionOutcome::SourceFailed},
    {"SizeFails",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kSource).size = {FileErrorKind::ReadFailed};
     },
     {},
     [] { return std::vector<std::string>{}; },
     false,
     0,
     0,
     ConversionOutcome::SourceFailed},
    {"ParseFailsAfterAFirstRecord",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { m.Put(kSource, kBrokenHex); },
     {},
     [] { return std::vector<std::string>{convert_text::kInvalidHex}; },
     false,
     0x0200,
     0,
     ConversionOutcome::InvalidHex},
    {"LineFeedsAloneFailTheParse",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { m.Put(kSource, hextext::Record(0, 0x10, {1}, "\n") + Eof()); },
     {},
     [] { return std::vector<std::string>{convert_text::kInvalidHex}; },
     false,
     0x10,
     0,
     ConversionOutcome::InvalidHex},
    {"BinCannotBeCreated",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       SourceIsValid(m);
       f.FailOpen(kBin, OpenMode::ReadWriteCreateNew);
     },
     {},
     [] { return std::vector<std::string>{Format(convert_text::kCreateFailed, kBin)}; },
     false,
     kStart,
     kBinSize,
     ConversionOutcome::BinFailed},
    {"ExistsCancel",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { BinExists(m); },
     {OverwriteAnswer::Cancel},
     [] { return std::vector<std::string>{convert_text::kCancelled}; },
     false,
     kStart,
     kBinSize,
     ConversionOutcome::Cancelled},
    {"ExistsYesCannotRecreate",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       BinExists(m);
       f.FailOpen(kBin, OpenMode::ReadWriteOverwrite);
     },
     {OverwriteAnswer::Yes},
     [] {
       return std::vector<std::string>{Format(convert_text::kUsingExisting, kBin),
                                       Format(convert_text::kReopenFailed, kBin)};
     },
     false,
     kStart,
     kBinSize,
     ConversionOutcome::BinFailed},
    {"ExistsNoCannotOpen",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       BinExists(m);
       f.FailOpen(kBin, OpenMode::ReadWriteExisting);
     },
     {OverwriteAnswer::No},
     [] {
       return std::vector<std::string>{Format(convert_text::kKeepExisting, kUpperSource),
                                       Format(convert_text::kOpenExistingFailed, kBin)};
     },
     false,
     kStart,
     kBinSize,
     ConversionOutcome::BinFailed},
    {"ExistsNoKeepsTheOldFile",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { BinExists(m); },
     {OverwriteAnswer::No},
     [] { return std::vector<std::string>{Format(convert_text::kKeepExisting, kUpperSource)}; },
     true,
     kStart,
     kBinSize,
     ConversionOutcome::KeptExisting},
    {"WriteFails",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kBin).write = {FileErrorKind::WriteFailed};
     },
     {},
     [] { return std::vector<std::string>{convert_text::kWriteFailed}; },
     false,
     kStart,
     kBinSize,
     ConversionOutcome::BinFailed},
    {"ShortWrite",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kBin).writeLimit = 100;
     },
     {},
     [] { return std::vector<std::string>{Format(convert_text::kShortWrite, kBinSize - 100)}; },
     false,
     kStart,
     kBinSize,
     ConversionOutcome::BinFailed},
};

class ConverterWayOutTest : public HexToBinTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(ConverterWayOutTest, LogsAndLeavesTheResultItsRowGives)
{
  const WayOut &row = GetParam();
  row.arrange(memory, files);
  question.answers.assign(row.answers.begin(), row.answers.end());
  const BinConversion result = Convert();

  std::vector<std::string> expected{Start()};
  for (const std::string &line : row.lines()) expected.push_back(line);
  EXPECT_EQ(window.Messages(), expected);
  EXPECT_EQ(result.binPath, row.binPathSet ? kBin : "");
  EXPECT_EQ(result.startAddress, row.start);
  EXPECT_EQ(result.binSize, row.binSize);
  EXPECT_EQ(result.outcome, row.outcome);
  EXPECT_EQ(question.asked.size(), row.answers.size());
  EXPECT_EQ(memory.OpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConverterWayOutTest, ::testing::ValuesIn(kWaysOut),
                         [](const ::testing::TestParamInfo<WayOut> &info) { return std::string(info.param.name); });

// The file layer's reason for each way out through a file, in the result; the log's lines stay as they are.
struct ReasonOut {
  const char *name;
  std::function<void(MemoryFileSystem &, ModeFaultFileSystem &)> arrange;
  std::vector<OverwriteAnswer> answers;
  ConversionOutcome outcome;
  FileErrorKind kind;
};

void PrintTo(const ReasonOut &c, std::ostream *out)
{
  *out << c.name;
}

const ReasonOut kReasonsOut[] = {
    {"SourceLocked",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kSource).open = {FileErrorKind::PermissionDenied};
     },
     {},
     ConversionOutcome::SourceFailed,
     FileErrorKind::PermissionDenied},
    {"SourceSizeFails",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kSource).size = {FileErrorKind::ReadFailed};
     },
     {},
     ConversionOutcome::SourceFailed,
     FileErrorKind::ReadFailed},
    {"SourceReadFails",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kSource).read = {FileErrorKind::ReadFailed};
     },
     {},
     ConversionOutcome::SourceFailed,
     FileErrorKind::ReadFailed},
    {"SourceShortened",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kSource).readLimit = 100;
     },
     {},
     ConversionOutcome::SourceFailed,
     FileErrorKind::ShortRead},
    {"SourceEmpty",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { m.Put(kSource, ""); },
     {},
     ConversionOutcome::SourceFailed,
     FileErrorKind::None},
    {"BinCannotBeCreated",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       SourceIsValid(m);
       f.FailOpen(kBin, OpenMode::ReadWriteCreateNew, {FileErrorKind::NotFound});
     },
     {},
     ConversionOutcome::BinFailed,
     FileErrorKind::NotFound},
    {"ExistsYesCannotRecreate",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       BinExists(m);
       f.FailOpen(kBin, OpenMode::ReadWriteOverwrite);
     },
     {OverwriteAnswer::Yes},
     ConversionOutcome::BinFailed,
     FileErrorKind::PermissionDenied},
    {"ExistsNoCannotOpen",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       BinExists(m);
       f.FailOpen(kBin, OpenMode::ReadWriteExisting, {FileErrorKind::IsDirectory});
     },
     {OverwriteAnswer::No},
     ConversionOutcome::BinFailed,
     FileErrorKind::IsDirectory},
    {"ExistsNoKept",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { BinExists(m); },
     {OverwriteAnswer::No},
     ConversionOutcome::KeptExisting,
     FileErrorKind::None},
    {"ExistsCancel",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { BinExists(m); },
     {OverwriteAnswer::Cancel},
     ConversionOutcome::Cancelled,
     FileErrorKind::None},
    {"WriteFails",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kBin).write = {FileErrorKind::WriteFailed};
     },
     {},
     ConversionOutcome::BinFailed,
     FileErrorKind::WriteFailed},
    {"ShortWrite",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kBin).writeLimit = 100;
     },
     {},
     ConversionOutcome::BinFailed,
     FileErrorKind::ShortWrite},
    {"CutFails",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       SourceIsValid(m);
       m.FaultsFor(kBin).truncate = {FileErrorKind::Other};
     },
     {},
     ConversionOutcome::BinFailed,
     FileErrorKind::Other},
    {"Converted",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { SourceIsValid(m); },
     {},
     ConversionOutcome::Converted,
     FileErrorKind::None},
};

class ConverterReasonTest : public HexToBinTest, public ::testing::WithParamInterface<ReasonOut> {};

TEST_P(ConverterReasonTest, TheResultCarriesTheFileLayersReason)
{
  const ReasonOut &row = GetParam();
  row.arrange(memory, files);
  question.answers.assign(row.answers.begin(), row.answers.end());
  const BinConversion result = Convert();
  EXPECT_EQ(result.outcome, row.outcome);
  EXPECT_EQ(result.fileError.kind, row.kind);
  EXPECT_EQ(memory.OpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConverterReasonTest, ::testing::ValuesIn(kReasonsOut),
                         [](const ::testing::TestParamInfo<ReasonOut> &info) { return std::string(info.param.name); });

TEST_F(HexToBinTest, ASourceTheCallerOpenedIsConvertedLoggedAndClosed)
{
  memory.Put(kSource, kHex);
  std::string path = kSource;
  const BinConversion result = ConvertHexToBin(ConverterEnvironment{files, log, question, PathStyle::Windows},
                                               memory.Open(kSource, OpenMode::ReadExisting, nullptr), path);
  EXPECT_EQ(result.outcome, ConversionOutcome::Converted);
  EXPECT_EQ(path, kUpperSource);
  EXPECT_EQ(window.Messages(), (std::vector<std::string>{Start(), Converted(kHex.size(), kBinSize)}));
  EXPECT_EQ(memory.OpenFiles(), 0);
}

TEST_F(HexToBinTest, NoLeavesTheOldBinFileUntouchedCancelToo)
{
  for (OverwriteAnswer answer : {OverwriteAnswer::No, OverwriteAnswer::Cancel}) {
    BinExists(memory);
    question.answers = {answer};
    Convert();
    EXPECT_EQ(memory.Contents(kBin), kOldBin);
  }
}

TEST_F(HexToBinTest, YesReplacesTheOldBinFile)
{
  BinExists(memory);
  question.answers = {OverwriteAnswer::Yes};
  const BinConversion result = Convert();
  EXPECT_EQ(result.binPath, kBin);
  EXPECT_EQ(memory.Contents(kBin).size(), kBinSize);
  EXPECT_EQ(window.Messages(), (std::vector<std::string>{Start(), Format(convert_text::kUsingExisting, kBin),
                                                         Converted(kHex.size(), kBinSize)}));
}

TEST_F(HexToBinTest, SourceMissingLeavesAnEmptyFileBehind)
{
  Convert();
  EXPECT_TRUE(memory.Exists(kSource));
  EXPECT_TRUE(memory.Contents(kSource).empty());
  EXPECT_EQ(convertedPath, kSource);  // not upper-cased: it was never read
}

// Gigabytes of zeros that take no room on disk: the first byte is wrong, and
// the conversion must say so without reading, or making room for, the rest.
using HugeHexTest = ScratchDirTest;

TEST_F(HugeHexTest, FailsOnItsFirstByteInBoundedMemoryAndTime)
{
  const std::filesystem::path huge = dir_ / "huge.hex";
  ASSERT_TRUE(std::ofstream(huge).good());
  std::filesystem::resize_file(huge, 5ull << 30);

  const BoundedRun run = RunBounded(
      [&] {
        FixedClock clock;
        RecordingWindow window;
        Log log(clock, nullptr);
        log.SetWindow(&window);
        ScriptedOverwrite question;
        std::string path = huge.string();
        const BinConversion result =
            ConvertHexToBin(ConverterEnvironment{HostFileSystem(), log, question, PathStyle::Posix}, path);
        const HexFailure &failure = result.hexFailure;
        const std::vector<std::string> messages = window.Messages();
        return (messages.empty() ? std::string() : messages.back()) + "\n" + HexErrorText(failure.error) + " " +
               std::to_string(failure.where.line) + ":" + std::to_string(failure.where.column);
      },
      64u << 20);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.text, std::string(convert_text::kInvalidHex) + "\nexpected ':' at the start of a record 1:1");
  EXPECT_LT(run.seconds, 2.0) << "the whole file was read";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "HUGE.BIN"));
}

}  // namespace
