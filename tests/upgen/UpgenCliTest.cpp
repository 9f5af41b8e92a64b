// The upgen program end to end, on HEX files written by real tool chains.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

    Outcome Shell(const std::string& command) const {
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        const int status = std::system((command + " >" + out.string() + " 2>" + err.string()).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    }
    Outcome Upgen(const std::string& args) const { return Shell(std::string(UPGEN_EXE) + " " + args); }
};

TEST_F(UpgenCliTest, UsageErrorsExitWithTwo) {
    for (const char* args : {"", "--major 10 a.hex", "--minor x a.hex", "--major", "--bogus a.hex", "a.hex b.hex",
                             "--verify", "--verify x.bin a.hex"}) {
        EXPECT_EQ(Upgen(args).exit, 2) << args;
    }
    EXPECT_EQ(Upgen("--help").exit, 0);
    const Outcome version = Upgen("--version");
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out.rfind("upgen ", 0), 0u);
}

TEST_F(UpgenCliTest, MissingFileIsReportedAndNotCreated) {
    const fs::path missing = dir_ / "nope.hex";
    const Outcome run = Upgen(missing.string());
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("no such file"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(UpgenCliTest, BadHexSaysWhereAndWhy) {
    const fs::path hex = dir_ / "app.hex";
    WriteFile(hex, ":0100000001FE\r\n:0100010001FF\r\n:00000001FF\r\n");
    const Outcome run = Upgen(hex.string());
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out, "开始转换文件...\nHEX转BIN失败!\n");
    EXPECT_EQ(run.err, hex.string() + ":2:12: checksum mismatch\n");
    EXPECT_FALSE(fs::exists(hex.string() + ".bin"));
}

TEST_F(UpgenCliTest, VerifyChecksWhatConvertWrote) {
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
    EXPECT_NE(bad.out.find("checksum 0x00000006 in the header, 0x0000000D computed"), std::string::npos) << bad.out;
}

// Upgrade image expected for firmware bytes placed at an image offset, built
// independently of the code under test.
Bytes ExpectedImage(const Bytes& firmware, size_t offset, uint8_t major, uint8_t minor) {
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
    const char* name;
    const char* command;  // %in is the raw firmware, %out the HEX file
    size_t firmwareBytes;
    size_t imageOffset;   // where the firmware lands in the image
    const char* mustContain;  // a record the tool writes, to prove what we tested
};

void PrintTo(const ToolChainCase& c, std::ostream* out) { *out << c.name; }

class RealHexFiles : public UpgenCliTest, public testing::WithParamInterface<ToolChainCase> {};

TEST_P(RealHexFiles, ConvertByteIdenticallyToTheirImage) {
    const ToolChainCase& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.firmwareBytes));
    Bytes firmware(c.firmwareBytes);
    for (uint8_t& b : firmware) b = static_cast<uint8_t>(random());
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
    [](const testing::TestParamInfo<ToolChainCase>& info) { return std::string(info.param.name); });

}  // namespace
