// Runs the imgmerge program as a build pipeline would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HexText.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

class ImgmergeCliTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    std::string pattern = (fs::path(::testing::TempDir()) / "imgmerge-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Quote(const std::string &text) { return "'" + text + "'"; }

  // Runs a shell command in the test's folder, standard input not a terminal but the input given.
  Outcome Shell(const std::string &command, const std::string &input = "")
  {
    const std::string errPath = (dir / "stderr.txt").string();
    const std::string inPath = (dir / "stdin.txt").string();
    Write("stdin.txt", input);
    const std::string line =
        "cd " + Quote(dir.string()) + " && " + command + " <" + Quote(inPath) + " 2>" + Quote(errPath);
    FILE *pipe = ::popen(line.c_str(), "r");
    if (!pipe) return {-1, "", ""};
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadText(errPath)};
    fs::remove(errPath);
    fs::remove(inPath);
    return run;
  }

  Outcome Imgmerge(const std::string &arguments) { return Shell(Quote(IMGMERGE_EXE) + " " + arguments); }

  static std::string ReadText(const fs::path &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  Bytes ReadBytes(const std::string &name) const
  {
    const std::string text = ReadText(dir / name);
    return Bytes(text.begin(), text.end());
  }
  void Write(const std::string &name, const std::string &text) const
  {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  bool Exists(const std::string &name) const { return fs::exists(dir / name); }

  fs::path dir;
};

TEST_F(ImgmergeCliTest, UsageErrorsAreOneLineWithAHint)
{
  struct Case {
    const char *arguments;
    const char *err;  // the whole of standard error
  };
  const Case cases[] = {
      {"", "imgmerge: nothing to do; try 'imgmerge --help'\n"},
      {"--bogus", "imgmerge: unknown option --bogus; try 'imgmerge --help'\n"},
      {"-x", "imgmerge: unknown option -x; try 'imgmerge --help'\n"},
      {"--iap", "imgmerge: --iap needs a value; try 'imgmerge --help'\n"},
      {"--lib=", "imgmerge: --lib needs a HEX file; try 'imgmerge --help'\n"},
      {"--out ''", "imgmerge: --out needs a name; try 'imgmerge --help'\n"},
      {"--iap a.hex --overwrite maybe", "imgmerge: --overwrite takes yes, no, cancel or ask; try 'imgmerge --help'\n"},
      {"stray", "imgmerge: unexpected argument stray; try 'imgmerge --help'\n"},
      {"--iap a.hex -- --user", "imgmerge: unexpected argument --user; try 'imgmerge --help'\n"},
  };
  for (const Case &c : cases) {
    const Outcome run = Imgmerge(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
  }
}

TEST_F(ImgmergeCliTest, HelpAndVersion)
{
  const Outcome help = Imgmerge("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: imgmerge", 0), 0u);
  const Outcome version = Imgmerge("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("imgmerge ", 0), 0u);
  EXPECT_EQ(Imgmerge("-h").out, help.out);
  EXPECT_EQ(Imgmerge("-V").out, version.out);
}

// Deterministic bytes standing in for a firmware image.
Bytes Firmware(size_t size, uint32_t seed)
{
  Bytes bytes(size);
  for (uint8_t &byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

TEST_F(ImgmergeCliTest, MergesThreeObjcopyHexFilesAtTheirAddresses)
{
  struct Image {
    const char *name;
    uint32_t base;
    Bytes bytes;
  };
  // The User image crosses a 64 KiB boundary; the Lib image ends off a multiple of 4.
  const Image images[] = {{"iap", 0x0000, Firmware(0x1800, 1)},
                          {"user", 0x8000, Firmware(0x9000, 2)},
                          {"lib", 0x40000, Firmware(0x2345, 3)}};
  size_t mergedSize = 0;
  for (const Image &image : images) {
    Write(std::string(image.name) + ".raw", std::string(image.bytes.begin(), image.bytes.end()));
    const Outcome objcopy = Shell("objcopy -I binary -O ihex --change-addresses " + std::to_string(image.base) + " " +
                                  image.name + ".raw " + image.name + ".hex");
    ASSERT_EQ(objcopy.exitCode, 0) << objcopy.err;
    mergedSize = std::max(mergedSize, (image.base + image.bytes.size() + 3) / 4 * 4);
  }
  Bytes expected(mergedSize, 0);
  for (const Image &image : images)
    for (size_t i = 0; i < image.bytes.size(); ++i) expected[image.base + i] |= image.bytes[i];

  const Outcome run = Imgmerge("--iap iap.hex --user user.hex --lib lib.hex --out flash");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadBytes("flash.bin"), expected);
  EXPECT_EQ(ReadBytes("LIB.BIN").size(), 0x42348u);
  EXPECT_NE(run.out.find("开始将iap.hex文件转成BIN格式\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(",BIN数据并保存在USER.BIN\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("IAP: StartAddr=0x0,BINFileSize=6144\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("User: StartAddr=0x8000,BINFileSize=69632\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Lib: StartAddr=0x40000,BINFileSize=271176\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("合并文件成功，文件另存为flash.bin(271176Bytes)\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_EQ(run.out.find("0007#"), std::string::npos) << "seven lines, numbered 0000 to 0006";
  EXPECT_NE(run.out.find("0006#"), std::string::npos);
}

// Four bytes at 0x10 make a BIN file of 16 zero bytes and 1, 2, 3, 4. This is where the size of 20
// in the tests below comes from.
const std::string kHex = hextext::Data(0x0010, {1, 2, 3, 4}) + hextext::Eof();

TEST_F(ImgmergeCliTest, ExistingBinFileIsKeptOnNoAndCancelledWithoutATerminal)
{
  Write("app.hex", kHex);
  Write("APP.BIN", "old!");

  const Outcome asked = Imgmerge("--user app.hex --out merged --overwrite ask");
  EXPECT_EQ(asked.exitCode, 1);
  EXPECT_NE(asked.out.find("取消HEX转BIN操作"), std::string::npos) << asked.out;
  EXPECT_EQ(asked.err,
            "imgmerge: APP.BIN: exists already; conversion cancelled\n"
            "imgmerge: not merging: a conversion failed\n");
  EXPECT_FALSE(Exists("merged.bin"));

  const Outcome kept = Imgmerge("--user app.hex --overwrite no");
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_NE(kept.out.find("不转换，使用现有文件APP.HEX"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("User: StartAddr=0x10,BINFileSize=20\n"), std::string::npos) << kept.out;
  EXPECT_EQ(ReadText(dir / "APP.BIN"), "old!");

  EXPECT_EQ(Imgmerge("--user app.hex --overwrite yes").exitCode, 0);
  EXPECT_EQ(ReadBytes("APP.BIN").size(), 20u);
}

TEST_F(ImgmergeCliTest, AsksOnATerminal)
{
  Write("app.hex", kHex);
  Write("APP.BIN", "old!");
  // script gives the program a terminal; the answer waits in its input.
  const Outcome run = Shell(
      "timeout 20 script -qec " + Quote(std::string(IMGMERGE_EXE) + " --iap app.hex --overwrite ask") + " /dev/null",
      "n\n");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("HEX转BIN: BIN文件已存在,是否覆盖原文件?"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("不转换，使用现有文件APP.HEX"), std::string::npos) << run.out;
  EXPECT_EQ(ReadText(dir / "APP.BIN"), "old!");
}

TEST_F(ImgmergeCliTest, MissingHexFileFailsWithoutCreatingIt)
{
  const Outcome run = Imgmerge("--lib nothere.hex");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "imgmerge: nothere.hex: No such file or directory\n");
  EXPECT_FALSE(Exists("nothere.hex"));
}

TEST_F(ImgmergeCliTest, BadHexFileSaysWhere)
{
  Write("bad.hex", hextext::Data(0, {1}) + ":0100000G01FF\r\n" + hextext::Eof());
  const Outcome run = Imgmerge("--iap bad.hex --out merged");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("无效的HEX文件.\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("bad.hex:2:8: not a pair of hexadecimal digits"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists("merged.bin"));
}

TEST_F(ImgmergeCliTest, DebugCopiesEveryLineToStandardError)
{
  Write("app.hex", kHex);
  const Outcome run = Imgmerge("--iap app.hex --debug");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find(">> 开始将app.hex文件转成BIN格式\r\n"), std::string::npos) << run.err;
  EXPECT_EQ(Imgmerge("--iap app.hex --overwrite yes").err, "");
}

TEST_F(ImgmergeCliTest, TwoRunsInARowWithoutATerminalBothSucceed)
{
  Write("app.hex", kHex);
  for (int run = 1; run <= 2; ++run) {
    const Outcome merged = Imgmerge("--iap app.hex --out flash");
    EXPECT_EQ(merged.exitCode, 0) << "run " << run << ": " << merged.err;
    EXPECT_EQ(merged.err, "") << "run " << run;
    EXPECT_EQ(ReadBytes("flash.bin"), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
  }
  // The second run replaced the BIN file: it logs doing so.
  EXPECT_EQ(Imgmerge("--iap app.hex").out.find("使用现有BIN文件APP.BIN") != std::string::npos, true);
}

TEST_F(ImgmergeCliTest, OverwriteNoWithOutWarnsWhichBinFileWasKept)
{
  Write("app.hex", kHex);
  const std::string old = std::string(16, '\0') + "old!";
  Write("APP.BIN", old);
  const Outcome run = Imgmerge("--user app.hex --overwrite no --out merged");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "imgmerge: warning: kept the existing APP.BIN; the merge uses it, not app.hex\n");
  EXPECT_EQ(ReadText(dir / "merged.bin"), old);
  // Without --out nothing is merged, so there is nothing to warn about.
  EXPECT_EQ(Imgmerge("--user app.hex --overwrite no").err, "");
}

TEST_F(ImgmergeCliTest, LfLineEndsAreExplained)
{
  Write("lf.hex", hextext::Record(0, 0x10, {1, 2, 3, 4}, "\n") + ":00000001FF\n");
  const Outcome run = Imgmerge("--iap lf.hex --out merged");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(">> 无效的HEX文件.\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err,
            "lf.hex:1:20: records must end in CR LF and this file uses LF line ends; convert it with unix2dos "
            "(or export it again with CR LF line ends)\n"
            "imgmerge: not merging: a conversion failed\n");
}

TEST_F(ImgmergeCliTest, LinesKeepTheirOrderInOneStream)
{
  Write("app.hex", kHex);
  Write("bad.hex", hextext::Data(0, {1}) + ":0100000G01FF\r\n" + hextext::Eof());
  const Outcome run = Shell("{ " + Quote(IMGMERGE_EXE) + " --iap app.hex --user bad.hex --out merged 2>&1; }");
  EXPECT_EQ(run.exitCode, 1);
  const size_t info = run.out.find("User: StartAddr=0x0,BINFileSize=0\n");
  const size_t where = run.out.find("bad.hex:2:8: not a pair of hexadecimal digits\n");
  const size_t notMerging = run.out.find("imgmerge: not merging: a conversion failed\n");
  ASSERT_NE(info, std::string::npos) << run.out;
  ASSERT_NE(where, std::string::npos) << run.out;
  EXPECT_LT(run.out.find("无效的HEX文件."), info);
  EXPECT_LT(info, where);
  EXPECT_EQ(notMerging + std::string("imgmerge: not merging: a conversion failed\n").size(), run.out.size()) << run.out;
}

TEST_F(ImgmergeCliTest, OutNameGetsBinOnlyWhenItLacksIt)
{
  Write("app.hex", kHex);
  const struct {
    const char *name;
    const char *file;
  } cases[] = {{"flash", "flash.bin"},
               {"flash.bin", "flash.bin"},
               {"FLASH.BIN", "FLASH.BIN"},
               {"flash.Bin", "flash.Bin"},
               {"flash.bin.old", "flash.bin.old.bin"},
               {"flash.img", "flash.img.bin"}};
  for (const auto &c : cases) {
    for (const auto &entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind("flash", 0) == 0 || entry.path().filename() == "FLASH.BIN")
        fs::remove(entry.path());
    const Outcome run = Imgmerge(std::string("--iap app.hex --out ") + c.name);
    EXPECT_EQ(run.exitCode, 0) << c.name << run.err;
    EXPECT_EQ(ReadBytes(c.file).size(), 20u) << c.name;
    EXPECT_NE(run.out.find(std::string("合并文件成功，文件另存为") + c.file + "(20Bytes)\n"), std::string::npos)
        << run.out;
    size_t files = 0;
    for (const auto &entry : fs::directory_iterator(dir))
      files += entry.path().filename().string().rfind("flash", 0) == 0 ||
               entry.path().filename().string().rfind("FLASH", 0) == 0;
    EXPECT_EQ(files, 1u) << c.name;
  }
}

TEST_F(ImgmergeCliTest, BinDirHoldsTheBinFiles)
{
  fs::create_directory(dir / "src");
  fs::create_directory(dir / "out");
  Write("src/app.hex", kHex);
  const Outcome run = Imgmerge("--lib src/app.hex --bin-dir out --out out/flash.bin");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes("out/APP.BIN"), ReadBytes("out/flash.bin"));
  EXPECT_EQ(ReadBytes("out/APP.BIN").size(), 20u);
  EXPECT_FALSE(Exists("src/APP.BIN"));
  EXPECT_NE(run.out.find(",BIN数据并保存在out/APP.BIN\n"), std::string::npos) << run.out;

  const Outcome missing = Imgmerge("--lib src/app.hex --bin-dir nowhere");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "imgmerge: nowhere: No such file or directory\n");
}

TEST_F(ImgmergeCliTest, MapShowsSlotsGapsAndOverlaps)
{
  Write("iap.hex", hextext::Data(0x10, hextext::Pattern(8)) + hextext::Eof());  // 0x10-0x17
  Write("user.hex", hextext::Data(0x14, hextext::Pattern(8, 0x40)) + hextext::Eof());  // 0x14-0x1B
  Write("lib.hex", hextext::Data(0x40, hextext::Pattern(6)) + hextext::Eof());  // 0x40-0x47 padded
  const Outcome run = Imgmerge("--iap iap.hex --user user.hex --lib lib.hex --out flash");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string map =
      "map of flash.bin (72 bytes):\n"
      "  0x00000000-0x0000000F       16 bytes  gap\n"
      "  0x00000010-0x00000017        8 bytes  IAP\n"
      "  0x00000014-0x0000001B        8 bytes  User\n"
      "  0x0000001C-0x0000003F       36 bytes  gap\n"
      "  0x00000040-0x00000047        8 bytes  Lib\n"
      "  0x00000014-0x00000017        4 bytes  overlap: IAP and User ORed together\n";
  ASSERT_GE(run.out.size(), map.size());
  EXPECT_EQ(run.out.substr(run.out.size() - map.size()), map) << run.out;
  const Bytes merged = ReadBytes("flash.bin");
  ASSERT_EQ(merged.size(), 72u);
  EXPECT_EQ(merged[0x14], 5 | 0x40);
  EXPECT_EQ(merged[0x18], 0x44);
}

TEST_F(ImgmergeCliTest, FailuresNameTheSystemReason)
{
  Write("app.hex", kHex);
  fs::create_directory(dir / "folder");
  const struct {
    const char *arguments;
    const char *err;
  } cases[] = {
      {"--iap app.hex/x.hex", "imgmerge: app.hex/x.hex: Not a directory\n"},
      {"--iap folder", "imgmerge: folder: Is a directory\n"},
      {"--iap app.hex --out none/flash", "imgmerge: none/flash.bin: cannot create: No such file or directory\n"},
      {"--iap app.hex --out folder.bin", "imgmerge: folder.bin: cannot create: Is a directory\n"},
      {"--iap app.hex --bin-dir app.hex", "imgmerge: app.hex: Not a directory\n"},
  };
  fs::create_directory(dir / "folder.bin");
  for (const auto &c : cases) {
    const Outcome run = Imgmerge(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
  }
}

}  // namespace
