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
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "imgmerge-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Quote(const std::string& text) { return "'" + text + "'"; }

    // Runs a shell command in the test's folder, standard input not a terminal but the input given.
    Outcome Shell(const std::string& command, const std::string& input = "") {
        const std::string errPath = (dir / "stderr.txt").string();
        const std::string inPath = (dir / "stdin.txt").string();
        Write("stdin.txt", input);
        const std::string line =
            "cd " + Quote(dir.string()) + " && " + command + " <" + Quote(inPath) + " 2>" + Quote(errPath);
        FILE* pipe = ::popen(line.c_str(), "r");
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

    Outcome Imgmerge(const std::string& arguments) { return Shell(Quote(IMGMERGE_EXE) + " " + arguments); }

    static std::string ReadText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    Bytes ReadBytes(const std::string& name) const {
        const std::string text = ReadText(dir / name);
        return Bytes(text.begin(), text.end());
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    bool Exists(const std::string& name) const { return fs::exists(dir / name); }

    fs::path dir;
};

TEST_F(ImgmergeCliTest, BadUsageExitsTwo) {
    for (const char* arguments : {"", "--bogus", "--iap", "--out ''", "--iap a.hex --overwrite maybe", "stray"}) {
        const Outcome run = Imgmerge(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.err.find("usage: imgmerge"), std::string::npos) << arguments;
    }
}

TEST_F(ImgmergeCliTest, HelpAndVersion) {
    const Outcome help = Imgmerge("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: imgmerge", 0), 0u);
    const Outcome version = Imgmerge("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("imgmerge ", 0), 0u);
}

// Deterministic bytes standing in for a firmware image.
Bytes Firmware(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

TEST_F(ImgmergeCliTest, MergesThreeObjcopyHexFilesAtTheirAddresses) {
    struct Image {
        const char* name;
        uint32_t base;
        Bytes bytes;
    };
    // The User image crosses a 64 KiB boundary; the Lib image ends off a multiple of 4.
    const Image images[] = {{"iap", 0x0000, Firmware(0x1800, 1)},
                            {"user", 0x8000, Firmware(0x9000, 2)},
                            {"lib", 0x40000, Firmware(0x2345, 3)}};
    size_t mergedSize = 0;
    for (const Image& image : images) {
        Write(std::string(image.name) + ".raw", std::string(image.bytes.begin(), image.bytes.end()));
        const Outcome objcopy = Shell("objcopy -I binary -O ihex --change-addresses " + std::to_string(image.base) + " " +
                                  image.name + ".raw " + image.name + ".hex");
        ASSERT_EQ(objcopy.exitCode, 0) << objcopy.err;
        mergedSize = std::max(mergedSize, (image.base + image.bytes.size() + 3) / 4 * 4);
    }
    Bytes expected(mergedSize, 0);
    for (const Image& image : images)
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

const std::string kHex = hextext::Data(0x0010, {1, 2, 3, 4}) + hextext::Eof();

TEST_F(ImgmergeCliTest, ExistingBinFileIsKeptOnNoAndCancelledWithoutATerminal) {
    Write("app.hex", kHex);
    Write("APP.BIN", "old!");

    const Outcome asked = Imgmerge("--user app.hex --out merged");
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_NE(asked.out.find("取消HEX转BIN操作"), std::string::npos) << asked.out;
    EXPECT_FALSE(Exists("merged.bin"));

    const Outcome kept = Imgmerge("--user app.hex --overwrite no");
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.out.find("不转换，使用现有文件APP.HEX"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("User: StartAddr=0x10,BINFileSize=20\n"), std::string::npos) << kept.out;
    EXPECT_EQ(ReadText(dir / "APP.BIN"), "old!");

    EXPECT_EQ(Imgmerge("--user app.hex --overwrite yes").exitCode, 0);
    EXPECT_EQ(ReadBytes("APP.BIN").size(), 20u);
}

TEST_F(ImgmergeCliTest, AsksOnATerminal) {
    Write("app.hex", kHex);
    Write("APP.BIN", "old!");
    // script gives the program a terminal; the answer waits in its input.
    const Outcome run =
        Shell("timeout 20 script -qec " + Quote(std::string(IMGMERGE_EXE) + " --iap app.hex") + " /dev/null", "n\n");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("HEX转BIN: BIN文件已存在,是否覆盖原文件?"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("不转换，使用现有文件APP.HEX"), std::string::npos) << run.out;
    EXPECT_EQ(ReadText(dir / "APP.BIN"), "old!");
}

TEST_F(ImgmergeCliTest, MissingHexFileFailsWithoutCreatingIt) {
    const Outcome run = Imgmerge("--lib nothere.hex");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("nothere.hex: no such file"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("nothere.hex"));
}

TEST_F(ImgmergeCliTest, BadHexFileSaysWhere) {
    Write("bad.hex", hextext::Data(0, {1}) + ":0100000G01FF\r\n" + hextext::Eof());
    const Outcome run = Imgmerge("--iap bad.hex --out merged");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("无效的HEX文件.\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("bad.hex:2:8: not a pair of hexadecimal digits"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists("merged.bin"));
}

TEST_F(ImgmergeCliTest, DebugCopiesEveryLineToStandardError) {
    Write("app.hex", kHex);
    const Outcome run = Imgmerge("--iap app.hex --debug");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find(">> 开始将app.hex文件转成BIN格式\r\n"), std::string::npos) << run.err;
    EXPECT_EQ(Imgmerge("--iap app.hex --overwrite yes").err, "");
}

}  // namespace
