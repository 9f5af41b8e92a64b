// The imgmerge command line on the memory double: each failure the file
// layer can report, injected, and the lines and exit status the user gets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CapturedRun.h"
#include "Doubles.h"
#include "HexText.h"
#include "ImgmergeCommand.h"

namespace {

using Faults = MemoryFileSystem::Faults;

// 20 bytes of BIN image: zeros to 0x10, then 1 2 3 4.
const std::string kHex = hextext::Data(0x0010, {1, 2, 3, 4}) + hextext::Eof();
const std::string kNotMerging = "imgmerge: not merging: a conversion failed\n";

struct ReasonRow {
  const char *name;
  std::string arguments;
  std::function<void(MemoryFileSystem &, ModeFaultFileSystem &)> arrange;
  std::string err;  // the whole of standard error; the exit status is 1
  bool printsNothing = false;  // refused before the first log line
};

void PrintTo(const ReasonRow &row, std::ostream *out)
{
  *out << row.name;
}

// app.hex as given, with a fault on one path.
std::function<void(MemoryFileSystem &, ModeFaultFileSystem &)> With(const char *path,
                                                                    std::function<void(Faults &)> fault)
{
  return [=](MemoryFileSystem &memory, ModeFaultFileSystem &) {
    memory.Put("app.hex", kHex);
    fault(memory.FaultsFor(path));
  };
}

const ReasonRow kRows[] = {
    // The HEX file: refused at its one open, before anything is logged.
    {"HexAbsent", "--iap app.hex --out flash", [](MemoryFileSystem &, ModeFaultFileSystem &) {},
     "imgmerge: app.hex: No such file or directory\n" + kNotMerging, true},
    {"HexPermissionDenied", "--iap app.hex",
     With("app.hex", [](Faults &f) { f.open = {FileErrorKind::PermissionDenied}; }),
     "imgmerge: app.hex: Permission denied\n", true},
    {"HexIsADirectory", "--user app.hex", With("app.hex", [](Faults &f) { f.open = {FileErrorKind::IsDirectory}; }),
     "imgmerge: app.hex: Is a directory\n", true},
    {"HexPathThroughAFile", "--lib app.hex", With("app.hex", [](Faults &f) { f.open = {FileErrorKind::NotDirectory}; }),
     "imgmerge: app.hex: Not a directory\n", true},
    {"HexInTheSystemsWords", "--iap app.hex",
     With("app.hex",
          [](Faults &f) {
            f.open = {FileErrorKind::Other, "Stale file handle"};
          }),
     "imgmerge: app.hex: Stale file handle\n", true},
    // The HEX file once open.
    {"HexSizeFails", "--iap app.hex --out flash",
     With("app.hex",
          [](Faults &f) {
            f.size = {FileErrorKind::ReadFailed, "Input/output error"};
          }),
     "imgmerge: app.hex: not converted (see the log above): Input/output error\n" + kNotMerging},
    {"HexReadFails", "--iap app.hex", With("app.hex", [](Faults &f) { f.read = {FileErrorKind::ReadFailed}; }),
     "imgmerge: app.hex: not converted (see the log above): Read error\n"},
    {"HexShortenedMeanwhile", "--iap app.hex", With("app.hex", [](Faults &f) { f.readLimit = 7; }),
     "imgmerge: app.hex: not converted (see the log above): The file ended early\n"},
    {"HexEmptyHasNoFileReason", "--iap app.hex",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) { m.Put("app.hex", ""); },
     "imgmerge: app.hex: not converted (see the log above)\n"},
    {"LfLineEnds", "--iap app.hex --out flash",
     [](MemoryFileSystem &m, ModeFaultFileSystem &) {
       m.Put("app.hex", hextext::Record(0, 0x10, {1, 2, 3, 4}, "\n") + ":00000001FF\n");
     },
     "app.hex:1:20: records must end in CR LF and this file uses LF line ends; convert it with unix2dos (or export "
     "it again with CR LF line ends)\n" +
         kNotMerging},
    // The BIN file: created, reopened, written and cut, each with its reason.
    {"BinPermissionDenied", "--iap app.hex --out flash",
     With("APP.BIN", [](Faults &f) { f.open = {FileErrorKind::PermissionDenied}; }),
     "imgmerge: APP.BIN: cannot write the BIN file: Permission denied\n" + kNotMerging},
    {"BinIsADirectory", "--iap app.hex", With("APP.BIN", [](Faults &f) { f.open = {FileErrorKind::IsDirectory}; }),
     "imgmerge: APP.BIN: cannot write the BIN file: Is a directory\n"},
    {"BinExistsAndCannotBeReopened", "--iap app.hex --overwrite yes",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       m.Put("app.hex", kHex);
       m.Put("APP.BIN", "old!");
       f.FailOpen("APP.BIN", OpenMode::ReadWriteOverwrite, {FileErrorKind::PermissionDenied});
     },
     "imgmerge: APP.BIN: cannot write the BIN file: Permission denied\n"},
    {"BinKeptButGoneMeanwhile", "--iap app.hex --overwrite no",
     [](MemoryFileSystem &m, ModeFaultFileSystem &f) {
       m.Put("app.hex", kHex);
       m.Put("APP.BIN", "old!");
       f.FailOpen("APP.BIN", OpenMode::ReadWriteExisting, {FileErrorKind::NotFound});
     },
     "imgmerge: APP.BIN: cannot write the BIN file: No such file or directory\n"},
    {"BinWriteFails", "--iap app.hex",
     With("APP.BIN",
          [](Faults &f) {
            f.write = {FileErrorKind::WriteFailed, "No space left on device"};
          }),
     "imgmerge: APP.BIN: cannot write the BIN file: No space left on device\n"},
    {"BinShortWrite", "--iap app.hex", With("APP.BIN", [](Faults &f) { f.writeLimit = 3; }),
     "imgmerge: APP.BIN: cannot write the BIN file: Not every byte was written\n"},
    {"BinCannotBeCut", "--iap app.hex", With("APP.BIN", [](Faults &f) { f.truncate = {FileErrorKind::WriteFailed}; }),
     "imgmerge: APP.BIN: cannot write the BIN file: Write error\n"},
    // The merge: each slot's BIN file read back, the flash image written.
    {"SlotReadFails", "--iap app.hex --out flash",
     With("APP.BIN",
          [](Faults &f) {
            f.read = {FileErrorKind::ReadFailed, "Input/output error"};
          }),
     "imgmerge: APP.BIN: cannot read 20 bytes of the IAP image: Input/output error\n"},
    {"SlotShortenedMeanwhile", "--user app.hex --out flash", With("APP.BIN", [](Faults &f) { f.readLimit = 8; }),
     "imgmerge: APP.BIN: cannot read 20 bytes of the User image: The file ended early\n"},
    {"FlashFolderAbsent", "--iap app.hex --out flash",
     With("flash.bin", [](Faults &f) { f.open = {FileErrorKind::NotFound}; }),
     "imgmerge: flash.bin: cannot create: No such file or directory\n"},
    {"FlashIsADirectory", "--iap app.hex --out flash.bin",
     With("flash.bin", [](Faults &f) { f.open = {FileErrorKind::IsDirectory}; }),
     "imgmerge: flash.bin: cannot create: Is a directory\n"},
    {"FlashWriteFails", "--iap app.hex --out flash",
     With("flash.bin",
          [](Faults &f) {
            f.write = {FileErrorKind::WriteFailed, "No space left on device"};
          }),
     "imgmerge: flash.bin: cannot write: No space left on device\n"},
    {"FlashShortWrite", "--iap app.hex --out flash", With("flash.bin", [](Faults &f) { f.writeLimit = 16; }),
     "imgmerge: flash.bin: cannot write: Not every byte was written\n"},
    {"FlashCannotBeCut", "--iap app.hex --out flash",
     With("flash.bin",
          [](Faults &f) {
            f.truncate = {FileErrorKind::WriteFailed, "Input/output error"};
          }),
     "imgmerge: flash.bin: cannot write: Input/output error\n"},
};

class ImgmergeReasonsTest : public testing::TestWithParam<ReasonRow> {};

TEST_P(ImgmergeReasonsTest, TheUserGetsTheFileLayersReason)
{
  const ReasonRow &row = GetParam();
  MemoryFileSystem memory;
  ModeFaultFileSystem files(memory);
  row.arrange(memory, files);
  const CapturedRun run =
      RunCaptured([&](int argc, char **argv) { return RunImgmerge(files, argc, argv); }, "imgmerge", row.arguments);
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.err, row.err);
  if (row.printsNothing) {
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(memory.OpenFiles(), 0) << "file left open";
}

INSTANTIATE_TEST_SUITE_P(Rows, ImgmergeReasonsTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ReasonRow> &info) { return std::string(info.param.name); });

TEST(ImgmergeCommand, AnAbsentHexFileIsNotCreated)
{
  MemoryFileSystem files;
  RunCaptured([&](int argc, char **argv) { return RunImgmerge(files, argc, argv); }, "imgmerge", "--iap app.hex");
  EXPECT_EQ(files.FileCount(), 0u);
}

TEST(ImgmergeCommand, ConvertsAndMergesThroughTheGivenFileLayer)
{
  MemoryFileSystem files;
  files.Put("app.hex", kHex);
  const CapturedRun run = RunCaptured([&](int argc, char **argv) { return RunImgmerge(files, argc, argv); }, "imgmerge",
                                      "--lib app.hex --out flash");
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Lib: StartAddr=0x10,BINFileSize=20\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("合并文件成功，文件另存为flash.bin(20Bytes)\n"), std::string::npos) << run.out;
  EXPECT_EQ(files.Contents("flash.bin"),
            MemoryFileSystem::Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
}

}  // namespace
