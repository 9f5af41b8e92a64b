// The upgen command line on the memory double: each failure the file layer
// can report, injected, and the lines and exit status the user gets for it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CapturedRun.h"
#include "HexText.h"
#include "MemoryFileSystem.h"
#include "UpgenCommand.h"

namespace {

using Faults = MemoryFileSystem::Faults;

const std::string kHex = hextext::Data(0x0000, {1, 2, 3, 4}) + hextext::Eof();
const std::string kStarted = "开始转换文件...\n";
const std::string kLoadFailed = "HEX转BIN失败!\n";
const std::string kCreateFailed = "创建转换文件失败!\n";
const std::string kWriteFailed = "写文件失败!\n";

// The upgrade image of kHex at version 1.0.
const std::string kImage = std::string("\xAA\xBB\x01\x00\x00\x00\x00\x04\x00\x00\x00\x0A\x00\x00\x00\x00", 16) +
                           std::string("\x01\x02\x03\x04", 4);

struct ReasonRow {
  const char *name;
  std::string arguments;
  std::function<void(MemoryFileSystem &)> arrange;
  int exit;
  std::string out;  // the whole of standard output
  std::string err;  // the whole of standard error
};

void PrintTo(const ReasonRow &row, std::ostream *out)
{
  *out << row.name;
}

void HexIs(MemoryFileSystem &files)
{
  files.Put("app.hex", kHex);
}
void ImageIs(MemoryFileSystem &files)
{
  files.Put("app.img", kImage);
}
// A fault on one path, all else as set up.
std::function<void(MemoryFileSystem &)> With(void (*setUp)(MemoryFileSystem &), const char *path,
                                             std::function<void(Faults &)> fault)
{
  return [=](MemoryFileSystem &files) {
    setUp(files);
    fault(files.FaultsFor(path));
  };
}

const ReasonRow kRows[] = {
    // The input: refused at its one open, before the start line.
    {"InputAbsent", "app.hex", [](MemoryFileSystem &) {}, 1, "", "upgen: app.hex: No such file or directory\n"},
    {"InputPermissionDenied", "app.hex",
     With(HexIs, "app.hex", [](Faults &f) { f.open = {FileErrorKind::PermissionDenied}; }), 1, "",
     "upgen: app.hex: Permission denied\n"},
    {"InputIsADirectory", "app.hex", With(HexIs, "app.hex", [](Faults &f) { f.open = {FileErrorKind::IsDirectory}; }),
     1, "", "upgen: app.hex: Is a directory\n"},
    {"InputPathThroughAFile", "app.hex",
     With(HexIs, "app.hex", [](Faults &f) { f.open = {FileErrorKind::NotDirectory}; }), 1, "",
     "upgen: app.hex: Not a directory\n"},
    {"InputBadName", "app.hex", With(HexIs, "app.hex", [](Faults &f) { f.open = {FileErrorKind::BadName}; }), 1, "",
     "upgen: app.hex: Invalid file name\n"},
    {"InputInTheSystemsWords", "app.hex",
     With(HexIs, "app.hex",
          [](Faults &f) {
            f.open = {FileErrorKind::Other, "Stale file handle"};
          }),
     1, "", "upgen: app.hex: Stale file handle\n"},
    // The input once open: the load's line names the read's reason.
    {"SizeFails", "app.hex",
     With(HexIs, "app.hex",
          [](Faults &f) {
            f.size = {FileErrorKind::ReadFailed, "Input/output error"};
          }),
     1, kStarted, kLoadFailed + "app.hex: cannot read the file: Input/output error\n"},
    {"HexReadFails", "app.hex", With(HexIs, "app.hex", [](Faults &f) { f.read = {FileErrorKind::ReadFailed}; }), 1,
     kStarted, kLoadFailed + "app.hex: cannot read the file: Read error\n"},
    {"HexShortenedMeanwhile", "app.hex", With(HexIs, "app.hex", [](Faults &f) { f.readLimit = 10; }), 1, kStarted,
     kLoadFailed + "app.hex: cannot read the file: The file ended early\n"},
    {"BinReadFails", "app.bin",
     [](MemoryFileSystem &files) {
       files.Put("app.bin", std::string("\x01\x02\x03", 3));
       files.FaultsFor("app.bin").read = {FileErrorKind::ReadFailed, "Input/output error"};
     },
     1, kStarted, kLoadFailed + "app.bin: cannot read the file: Input/output error\n"},
    {"LfLineEnds", "app.hex",
     [](MemoryFileSystem &files) {
       files.Put("app.hex", hextext::Record(0, 0, {1, 2, 3, 4}, "\n") + ":00000001FF\n");
     },
     1, kStarted,
     kLoadFailed +
         "app.hex:1:20: records must end in CR LF and this file uses LF line ends; convert it with unix2dos (or "
         "export it again with CR LF line ends)\n"},
    // The upgrade image: created, written and cut, each with its reason.
    {"OutputPermissionDenied", "app.hex",
     With(HexIs, "app.hex.bin", [](Faults &f) { f.open = {FileErrorKind::PermissionDenied}; }), 1, kStarted,
     kCreateFailed + "app.hex.bin: cannot write the upgrade image: Permission denied\n"},
    {"OutputFolderAbsent", "-o out/fw.img app.hex",
     With(HexIs, "out/fw.img", [](Faults &f) { f.open = {FileErrorKind::NotFound}; }), 1, kStarted,
     kCreateFailed + "out/fw.img: cannot write the upgrade image: No such file or directory\n"},
    {"OutputIsADirectory", "app.hex",
     With(HexIs, "app.hex.bin", [](Faults &f) { f.open = {FileErrorKind::IsDirectory}; }), 1, kStarted,
     kCreateFailed + "app.hex.bin: cannot write the upgrade image: Is a directory\n"},
    {"OutputWriteFails", "app.hex",
     With(HexIs, "app.hex.bin",
          [](Faults &f) {
            f.write = {FileErrorKind::WriteFailed, "No space left on device"};
          }),
     1, kStarted, kWriteFailed + "app.hex.bin: cannot write the upgrade image: No space left on device\n"},
    {"OutputShortWrite", "app.hex", With(HexIs, "app.hex.bin", [](Faults &f) { f.writeLimit = 5; }), 1, kStarted,
     kWriteFailed + "app.hex.bin: cannot write the upgrade image: Not every byte was written\n"},
    {"OutputCannotBeCut", "app.hex",
     With(HexIs, "app.hex.bin", [](Faults &f) { f.truncate = {FileErrorKind::WriteFailed}; }), 1, kStarted,
     kWriteFailed + "app.hex.bin: cannot write the upgrade image: Write error\n"},
    // --verify reads through the layer too.
    {"VerifyAbsent", "--verify app.img", [](MemoryFileSystem &) {}, 1, "",
     "upgen: app.img: cannot open: No such file or directory\n"},
    {"VerifyPermissionDenied", "--verify app.img",
     With(ImageIs, "app.img", [](Faults &f) { f.open = {FileErrorKind::PermissionDenied}; }), 1, "",
     "upgen: app.img: cannot open: Permission denied\n"},
    {"VerifyIsADirectory", "--verify app.img",
     With(ImageIs, "app.img", [](Faults &f) { f.open = {FileErrorKind::IsDirectory}; }), 1, "",
     "upgen: app.img: cannot open: Is a directory\n"},
    {"VerifySizeFails", "--verify app.img",
     With(ImageIs, "app.img",
          [](Faults &f) {
            f.size = {FileErrorKind::ReadFailed, "Input/output error"};
          }),
     1, "", "upgen: app.img: cannot read: Input/output error\n"},
    {"VerifyReadFails", "--verify app.img",
     With(ImageIs, "app.img", [](Faults &f) { f.read = {FileErrorKind::ReadFailed}; }), 1, "",
     "upgen: app.img: cannot read: Read error\n"},
    {"VerifyShortenedMeanwhile", "--verify app.img", With(ImageIs, "app.img", [](Faults &f) { f.readLimit = 16; }), 1,
     "", "upgen: app.img: cannot read: The file ended early\n"},
    {"VerifyReadsTheImage", "--verify app.img", ImageIs, 0,
     "app.img: ok: version 1.0, 4 image bytes, checksum 0x0000000A\n", ""},
};

class UpgenReasonsTest : public testing::TestWithParam<ReasonRow> {};

TEST_P(UpgenReasonsTest, TheUserGetsTheFileLayersReason)
{
  const ReasonRow &row = GetParam();
  MemoryFileSystem files;
  row.arrange(files);
  const CapturedRun run =
      RunCaptured([&](int argc, char **argv) { return RunUpgen(files, argc, argv); }, "upgen", row.arguments);
  EXPECT_EQ(run.exit, row.exit);
  EXPECT_EQ(run.out, row.out);
  EXPECT_EQ(run.err, row.err);
  EXPECT_EQ(files.OpenFiles(), 0) << "file left open";
}

INSTANTIATE_TEST_SUITE_P(Rows, UpgenReasonsTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ReasonRow> &info) { return std::string(info.param.name); });

TEST(UpgenCommand, AnAbsentInputIsNotCreated)
{
  MemoryFileSystem files;
  RunCaptured([&](int argc, char **argv) { return RunUpgen(files, argc, argv); }, "upgen", "app.hex");
  EXPECT_FALSE(files.Exists("app.hex"));
  EXPECT_EQ(files.FileCount(), 0u);
}

struct NamingRow {
  std::string arguments;
  std::string written;  // the upgrade image's path
  std::string success;  // the success line
};

// Without -o the dialog's line is true (its input's name plus ".bin"); with
// it the line names the file written.
TEST(UpgenCommand, ConvertsThroughTheGivenFileLayerAndSaysWhatItWrote)
{
  const NamingRow rows[] = {
      {"app.hex", "app.hex.bin", "转换文件成功，新文件名为原文件名+“.bin”后缀!"},
      {"-o fw.img app.hex", "fw.img", "转换文件成功，新文件名为“fw.img”!"},
      {"--output=app.hex.upg app.hex", "app.hex.upg", "转换文件成功，新文件名为“app.hex.upg”!"},
  };
  for (const NamingRow &row : rows) {
    MemoryFileSystem files;
    files.Put("app.hex", kHex);
    const CapturedRun run =
        RunCaptured([&](int argc, char **argv) { return RunUpgen(files, argc, argv); }, "upgen", row.arguments);
    EXPECT_EQ(run.exit, 0) << row.arguments << ": " << run.err;
    EXPECT_EQ(run.out,
              kStarted + row.success + "\n" + row.written + ": version 1.0, 4 image bytes, checksum 0x0000000A\n")
        << row.arguments;
    EXPECT_EQ(files.FileCount(), 2u) << row.arguments << ": the input and the image, nothing else";
    ASSERT_TRUE(files.Exists(row.written)) << row.arguments;
    const MemoryFileSystem::Bytes &image = files.Contents(row.written);
    EXPECT_EQ(std::string(image.begin(), image.end()), kImage) << row.arguments;
  }
}

}  // namespace
