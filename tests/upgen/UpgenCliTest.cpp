// The upgen program end to end, on HEX files written by real tool chains.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "HexText.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

struct Outcome {
  int exit;
  std::string out;
  std::string err;
};

class UpgenCliTest : public ScratchDirTest {
 protected:
  Outcome Shell(const std::string &command) const
  {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const int status = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
  }
  Outcome Upgen(const std::string &args) const { return Shell(std::string(UPGEN_EXE) + " " + args); }
};

TEST_F(UpgenCliTest, UsageErrorsExitWithTwo)
{
  for (const char *args : {"", "--major 10 a.hex", "--minor x a.hex", "--major", "--bogus a.hex", "a.hex b.hex",
                           "--verify", "--verify x.bin a.hex"}) {
    EXPECT_EQ(Upgen(args).exit, 2) << args;
  }
  EXPECT_EQ(Upgen("--help").exit, 0);
  const Outcome version = Upgen("--version");
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out.rfind("upgen ", 0), 0u);
}

TEST_F(UpgenCliTest, MissingFileIsReportedAndNotCreated)
{
  const fs::path missing = dir_ / "nope.hex";
  const Outcome run = Upgen(missing.string());
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.err, "upgen: " + missing.string() + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(UpgenCliTest, BadHexSaysWhereAndWhy)
{
  const fs::path hex = dir_ / "app.hex";
  WriteFile(hex, ":0100000001FE\r\n:0100010001FF\r\n:00000001FF\r\n");
  const Outcome run = Upgen(hex.string());
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "开始转换文件...\n");
  EXPECT_EQ(run.err, "HEX转BIN失败!\n" + hex.string() + ":2:12: checksum mismatch\n");
  EXPECT_FALSE(fs::exists(hex.string() + ".bin"));
}

TEST_F(UpgenCliTest, VerifyChecksWhatConvertWrote)
{
  const fs::path bin = dir_ / "app.bin";
  WriteFile(bin, "\x01\x02\x03");
  ASSERT_EQ(Upgen("--major 4 --minor 2 " + bin.string()).exit, 0);
  const fs::path image = bin.string() + ".bin";
  const Outcome good = Upgen("--verify " + image.string());
  EXPECT_EQ(good.exit, 0) << good.out;
  EXPECT_NE(good.out.find("ok: version 4.2, 4 image bytes, checksum 0x00000006"), std::string::npos) << good.out;

  std::string bytes = ReadText(image);
  bytes[17] = 9;
  WriteFile(image, bytes);
  const Outcome bad = Upgen("--verify " + image.string());
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("checksum 0x00000006 in the header, 0x0000000D computed"), std::string::npos) << bad.err;
}

// Upgrade image expected for firmware bytes placed at an image offset, built
// independently of the code under test.
Bytes ExpectedImage(const Bytes &firmware, size_t offset, uint8_t major, uint8_t minor)
{
  Bytes image(offset, 0);
  image.insert(image.end(), firmware.begin(), firmware.end());
  image.resize((image.size() + 3) / 4 * 4, 0);
  uint32_t sum = 0;
  for (uint8_t b : image) sum += b;
  const uint32_t length = static_cast<uint32_t>(image.size());
  Bytes file{0xAA, 0xBB, major, minor};
  for (uint32_t word : {length, sum, 0u})
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(word >> shift));
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

struct ToolChainCase {
  const char *name;
  const char *command;  // %in is the raw firmware, %out the HEX file
  size_t firmwareBytes;
  size_t imageOffset;  // where the firmware lands in the image
  const char *mustContain;  // a record the tool writes, to prove what we tested
};

void PrintTo(const ToolChainCase &c, std::ostream *out)
{
  *out << c.name;
}

class RealHexFiles : public UpgenCliTest, public testing::WithParamInterface<ToolChainCase> {};

TEST_P(RealHexFiles, ConvertByteIdenticallyToTheirImage)
{
  const ToolChainCase &c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.firmwareBytes));
  Bytes firmware(c.firmwareBytes);
  for (uint8_t &b : firmware) b = static_cast<uint8_t>(random());
  const fs::path raw = dir_ / "firmware.raw", hex = dir_ / "app.hex";
  WriteFile(raw, std::string(firmware.begin(), firmware.end()));

  std::string command = c.command;
  command.replace(command.find("%in"), 3, raw.string());
  command.replace(command.find("%out"), 4, hex.string());
  ASSERT_EQ(Shell(command).exit, 0) << command;
  ASSERT_NE(ReadText(hex).find(c.mustContain), std::string::npos) << "tool output changed: " << command;

  const Outcome run = Upgen("--major 3 --minor 1 " + hex.string());
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
            "开始转换文件...\n转换文件成功，新文件名为原文件名+“.bin”后缀!\n");
  EXPECT_EQ(ReadBytes(hex.string() + ".bin"), ExpectedImage(firmware, c.imageOffset, 3, 1));
}

INSTANTIATE_TEST_SUITE_P(
    ToolChains, RealHexFiles,
    testing::Values(
        ToolChainCase{"ObjcopyFlash", "arm-none-eabi-objcopy -I binary -O ihex --change-addresses 0x08000000 %in %out",
                      70001, 0, ":020000040800F2\r\n"},
        ToolChainCase{"ObjcopySegmented", "arm-none-eabi-objcopy -I binary -O ihex --change-addresses 0x10000 %in %out",
                      100003, 0x10000, ":020000021000EC\r\n"},
        ToolChainCase{"ObjcopyLow", "arm-none-eabi-objcopy -I binary -O ihex --change-addresses 0x200 %in %out", 4099,
                      0x200, ":10020000"},
        ToolChainCase{"SrecCat32ByteRecords",
                      "srec_cat %in -binary -offset 0x08000000 -o %out -intel -Output_Block_Size=32 "
                      "-line-termination=crlf",
                      65536 + 77, 0, ":20000000"},
        ToolChainCase{"SrecCat32ByteRecordsLow",
                      "srec_cat %in -binary -offset 0x4000 -o %out -intel -Output_Block_Size=32 -line-termination=crlf",
                      5000, 0x4000, ":20400000"}),
    [](const testing::TestParamInfo<ToolChainCase> &info) { return std::string(info.param.name); });

struct UsageCase {
  const char *args;
  const char *err;  // the whole of standard error
};

TEST_F(UpgenCliTest, UsageErrorsAreOneLineWithAHint)
{
  const UsageCase cases[] = {
      {"", "upgen: no file given; try 'upgen --help'\n"},
      {"--major=10 a.hex", "upgen: --major needs a digit 0-9; try 'upgen --help'\n"},
      {"--minor x a.hex", "upgen: --minor needs a digit 0-9; try 'upgen --help'\n"},
      {"--major", "upgen: --major needs a value; try 'upgen --help'\n"},
      {"a.hex -o", "upgen: -o needs a value; try 'upgen --help'\n"},
      {"--bogus a.hex", "upgen: unknown option --bogus; try 'upgen --help'\n"},
      {"-x a.hex", "upgen: unknown option -x; try 'upgen --help'\n"},
      {"a.hex b.hex", "upgen: more than one file given; try 'upgen --help'\n"},
      {"--verify x.bin a.hex", "upgen: --verify takes no other file; try 'upgen --help'\n"},
  };
  for (const UsageCase &c : cases) {
    const Outcome run = Upgen(c.args);
    EXPECT_EQ(run.exit, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
  for (const char *args : {"-h", "--help"}) {
    const Outcome help = Upgen(args);
    EXPECT_EQ(help.exit, 0) << args;
    EXPECT_EQ(help.out.rfind("usage: upgen", 0), 0u) << args;
  }
  const Outcome version = Upgen("-V");
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out.rfind("upgen ", 0), 0u);
}

const std::string kFourBytes = hextext::Data(0x0000, {1, 2, 3, 4}) + hextext::Eof();

TEST_F(UpgenCliTest, OutputOptionWritesExactlyThatFile)
{
  const fs::path hex = dir_ / "-app.hex", image = dir_ / "fw.img";
  WriteFile(hex, kFourBytes);
  // "--" lets a file name start with a dash; "=" joins a long option's value.
  const Outcome run = Upgen("--major=2 --minor=5 -o " + image.string() + " -- " + hex.string());
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "开始转换文件...\n转换文件成功，新文件名为“" + image.string() + "”!\n" + image.string() +
                         ": version 2.5, 4 image bytes, checksum 0x0000000A\n");
  EXPECT_EQ(ReadBytes(image), ExpectedImage({1, 2, 3, 4}, 0, 2, 5));
  EXPECT_FALSE(fs::exists(hex.string() + ".bin"));

  const Outcome beside = Upgen("--output=" + image.string() + ".2 " + hex.string());
  ASSERT_EQ(beside.exit, 0) << beside.err;
  EXPECT_EQ(ReadBytes(image.string() + ".2"), ExpectedImage({1, 2, 3, 4}, 0, 1, 0));
  ASSERT_EQ(Upgen("-- " + hex.string()).exit, 0);
  EXPECT_EQ(ReadBytes(hex.string() + ".bin"), ExpectedImage({1, 2, 3, 4}, 0, 1, 0));
}

TEST_F(UpgenCliTest, FailuresNameTheSystemReason)
{
  const fs::path hex = dir_ / "app.hex", folder = dir_ / "folder";
  WriteFile(hex, kFourBytes);
  fs::create_directory(folder);
  const std::string failed = "开始转换文件...\n";
  struct Case {
    std::string args;
    std::string out, err;
  };
  const Case cases[] = {
      {(dir_ / "none.hex").string(), "", "upgen: " + (dir_ / "none.hex").string() + ": No such file or directory\n"},
      {hex.string() + "/x.hex", "", "upgen: " + hex.string() + "/x.hex: Not a directory\n"},
      {folder.string(), "", "upgen: " + folder.string() + ": Is a directory\n"},
      {"-o " + (dir_ / "none" / "x.img").string() + " " + hex.string(), failed,
       "创建转换文件失败!\n" + (dir_ / "none" / "x.img").string() +
           ": cannot write the upgrade image: No such file or directory\n"},
      {"-o " + folder.string() + " " + hex.string(), failed,
       "创建转换文件失败!\n" + folder.string() + ": cannot write the upgrade image: Is a directory\n"},
      {"--verify " + (dir_ / "none.img").string(), "",
       "upgen: " + (dir_ / "none.img").string() + ": cannot open: No such file or directory\n"},
  };
  for (const Case &c : cases) {
    const Outcome run = Upgen(c.args);
    EXPECT_EQ(run.exit, 1) << c.args;
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
  EXPECT_FALSE(fs::exists(dir_ / "none.hex"));
}

TEST_F(UpgenCliTest, LfLineEndsAreExplainedAndLinesKeepTheirOrder)
{
  const fs::path hex = dir_ / "lf.hex";
  WriteFile(hex, hextext::Record(0, 0, {1, 2, 3, 4}, "\n") + ":00000001FF\n");
  // Both streams into one file: the progress line comes before the failure lines.
  const Outcome run = Shell("{ " + std::string(UPGEN_EXE) + " " + hex.string() + " 2>&1; }");
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "开始转换文件...\nHEX转BIN失败!\n" + hex.string() +
                         ":1:20: records must end in CR LF and this file uses LF line ends; convert it with "
                         "unix2dos (or export it again with CR LF line ends)\n");
  EXPECT_FALSE(fs::exists(hex.string() + ".bin"));
  // A CR LF file with a real start-code fault keeps the parser's wording.
  WriteFile(hex, hextext::Data(0, {1}) + "x" + hextext::Eof());
  EXPECT_EQ(Upgen(hex.string()).err,
            "HEX转BIN失败!\n" + hex.string() + ":2:1: expected ':' at the start of a record\n");
}

}  // namespace
