// Loading what a user would flash, and the bytes a programmer writes over it.
#include "ChipMap.h"
#include "FlashImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

std::string Program(const char *name)
{
  return std::string(EMU_PROGRAMS) + "/" + name;
}

// Builds a little-endian word by taking the highest byte first: bytes 12 00 00 EA give 0xEA000012.
// There is no range check, so the caller must keep address + 3 inside the vector.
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
    EXPECT_EQ(WordAt(hex.bytes, emu::kFlashSize - 4), 0xFFFFFFFFu)
        << name << ": flash the image leaves out reads erased";
  }
}

TEST(FlashImage, ReportsWhatIsWrongWithAFile)
{
  const std::string broken = testing::TempDir() + "broken.hex";
  std::ifstream in(Program("uart") + ".hex", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(text.size(), 60u);
  // The second record starts one past the newline with a colon, then eight digits of length,
  // address and type, so its data begins at + 10.
  text[text.find('\n') + 10] ^= 1;  // a data digit of the second record: its checksum no longer holds
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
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

// The records the board writes over a loaded image land where they are
// addressed and nowhere else; one that does not fit leaves the flash alone.
TEST(FlashImage, WritesLandAtTheirAddressesOrNotAtAll)
{
  const std::vector<std::uint8_t> erased(emu::kFlashSize, 0xFF);
  std::vector<std::uint8_t> flash = erased;
  const std::vector<emu::FlashWrite> writes = {
      {0x00070000, {1, 2, 3}}, {0x00070020, {4}}, {emu::kFlashSize - 2, {5, 6}}};
  ASSERT_EQ(emu::WriteIntoFlash(writes, flash), "");
  std::vector<std::uint8_t> expected = erased;
  const std::pair<std::uint32_t, std::uint8_t> written[] = {
      {0x70000, 1}, {0x70001, 2}, {0x70002, 3}, {0x70020, 4}, {emu::kFlashSize - 2, 5}, {emu::kFlashSize - 1, 6}};
  for (const auto &[address, byte] : written) expected[address] = byte;
  EXPECT_TRUE(flash == expected);

  const struct {
    std::vector<emu::FlashWrite> writes;
    const char *expected;
  } refused[] = {
      {{{0x00070000, {1}}, {emu::kFlashSize - 1, {1, 2}}}, "2 bytes at 0x000FFFFF lie outside the flash"},
      {{{emu::kFlashSize, {1}}}, "1 bytes at 0x00100000 lie outside the flash"},
      {{{0xFFFFFFFF, {1, 2}}}, "2 bytes at 0xFFFFFFFF lie outside the flash"},
  };
  for (const auto &c : refused) {
    std::vector<std::uint8_t> untouched = erased;
    EXPECT_EQ(emu::WriteIntoFlash(c.writes, untouched), c.expected);
    EXPECT_TRUE(untouched == erased) << c.expected;
  }
}

}  // namespace
