// Loading what a user would flash, and the configuration record the board writes into it.
#include "ChipMap.h"
#include "ConfigRecord.h"
#include "FlashImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

std::string Program(const char *name)
{
  return std::string(EMU_PROGRAMS) + "/" + name;
}

std::uint32_t WordAt(const std::vector<std::uint8_t> &flash, std::uint32_t address)
{
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | flash[address + i];
  return word;
}

TEST(FlashImage, HexAndBinaryGiveTheSameFlash)
{
  for (const char *name : {"interrupts", "uart"}) {
    const emu::FlashImage hex = emu::LoadFlashImage(Program(name) + ".hex");
    const emu::FlashImage bin = emu::LoadFlashImage(Program(name) + ".bin");
    ASSERT_EQ(hex.error, "") << name;
    ASSERT_EQ(bin.error, "") << name;
    ASSERT_EQ(hex.bytes.size(), emu::kFlashSize);
    EXPECT_TRUE(hex.bytes == bin.bytes) << name;
    EXPECT_EQ(WordAt(hex.bytes, 0) >> 24, 0xEAu) << name << ": the reset vector is a branch";
  }
}

TEST(FlashImage, ReportsWhatIsWrongWithAFile)
{
  const std::string broken = testing::TempDir() + "broken.hex";
  std::ifstream in(Program("uart") + ".hex", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(text.size(), 60u);
  text[text.find('\n') + 10] ^= 1;  // a data digit of the second record: its checksum no longer holds
  std::ofstream(broken, std::ios::binary) << text;
  const struct {
    std::string path;
    const char *expected;
  } cases[] = {
      {broken, "line 2"},
      {Program("absent.hex"), "cannot open"},
  };
  for (const auto &c : cases) {
    const emu::FlashImage image = emu::LoadFlashImage(c.path);
    EXPECT_NE(image.error.find(c.expected), std::string::npos) << image.error;
    EXPECT_TRUE(image.bytes.empty());
  }
  std::remove(broken.c_str());
}

TEST(ConfigRecord, WrittenWithMarkerFieldsAndChecksum)
{
  const emu::NetworkConfig configs[] = {
      emu::kImageDefaults,
      {{10, 0, 0, 2}, {255, 255, 0, 0}, {10, 0, 0, 1}, {0x02, 0x11, 0x22, 0x33, 0x44, 0xFE},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xFF}},
  };
  for (const emu::NetworkConfig &config : configs) {
    std::vector<std::uint8_t> flash(emu::kFlashSize, 0xFF);
    emu::WriteConfigRecord(config, flash);
    const std::uint32_t at = emu::kConfigRecordAddress;
    const std::uint8_t marker[4] = {0x5A, 0x33, 0x43, 0x46};
    EXPECT_EQ(0, std::memcmp(&flash[at], marker, 4));
    EXPECT_EQ(0, std::memcmp(&flash[at + 4], config.ip, 4));
    EXPECT_EQ(0, std::memcmp(&flash[at + 8], config.mask, 4));
    EXPECT_EQ(0, std::memcmp(&flash[at + 12], config.gateway, 4));
    EXPECT_EQ(0, std::memcmp(&flash[at + 16], config.mac, 6));
    EXPECT_EQ(flash[at + 22], 0);
    EXPECT_EQ(flash[at + 23], 0);
    std::uint32_t sum = 0;
    for (std::uint32_t word = 0; word < 6; ++word) sum += WordAt(flash, at + 4 * word);
    EXPECT_EQ(WordAt(flash, at + 24), ~sum);
    EXPECT_EQ(flash[at - 1], 0xFF) << "nothing before the record";
    EXPECT_EQ(flash[at + emu::kConfigRecordBytes], 0xFF) << "nothing between it and its extension";
    // The extension 0x20 bytes in: marker bytes 5A 33 53 4B, the secret, checksum over words 0-4.
    const std::uint32_t extension = at + 0x20;
    const std::uint8_t extensionMarker[4] = {0x5A, 0x33, 0x53, 0x4B};
    EXPECT_EQ(0, std::memcmp(&flash[extension], extensionMarker, 4));
    EXPECT_EQ(0, std::memcmp(&flash[extension + 4], config.isnSecret, 16));
    sum = 0;
    for (std::uint32_t word = 0; word < 5; ++word) sum += WordAt(flash, extension + 4 * word);
    EXPECT_EQ(WordAt(flash, extension + 20), ~sum);
    EXPECT_EQ(flash[extension - 1], 0xFF);
    EXPECT_EQ(flash[extension + 24], 0xFF) << "nothing after the extension";
  }
}

}  // namespace
