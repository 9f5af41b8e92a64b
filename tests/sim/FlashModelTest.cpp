// The board's NOR flash and its controller as the firmware meets them: erase
// and program through the registers, what each refuses, the busy time on the
// chip's clock, a power cut during an operation, and the flash kept in a file.
#include "FlashController.h"
#include "FlashFile.h"
#include "NorFlash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using sim::FlashController;
using sim::NorFlash;

constexpr std::uint32_t kSector = 0x00012000;

std::uint32_t WordAt(const NorFlash &flash, std::uint32_t address)
{
  std::uint32_t word;
  std::memcpy(&word, flash.Bytes() + address, 4);
  return word;
}

// A flash of a known pattern behind its controller, on a clock the test sets.
class FlashModel : public testing::Test {
 protected:
  void SetUp() override
  {
    std::vector<std::uint8_t> pattern(NorFlash::kBytes);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(0x0F ^ (i * 7));
    flash.Load(pattern);
    before = pattern;
    controller.SetClock([](void *now) { return *static_cast<std::uint64_t *>(now); }, &now);
  }
  std::uint32_t Status() { return controller.Read(FlashController::kStatus); }
  void Command(std::uint32_t address, std::uint32_t command, const std::vector<std::uint32_t> &words = {})
  {
    for (std::size_t i = 0; i < words.size(); ++i)
      controller.Write(FlashController::kBuffer + 4 * static_cast<std::uint32_t>(i), words[i]);
    controller.Write(FlashController::kAddress, address);
    controller.Write(FlashController::kCount, static_cast<std::uint32_t>(words.size()));
    controller.Write(FlashController::kCommand, command);
  }
  // The bytes that differ from the pattern: [first, last] or none.
  std::pair<long, long> ChangedRange() const
  {
    long first = -1, last = -1;
    for (std::uint32_t i = 0; i < NorFlash::kBytes; ++i) {
      if (flash.Bytes()[i] == before[i]) continue;
      if (first < 0) first = i;
      last = i;
    }
    return {first, last};
  }

  NorFlash flash;
  FlashController controller{flash};
  std::vector<std::uint8_t> before;
  std::uint64_t now = 1000;
};

TEST_F(FlashModel, EraseSetsTheWholeSectorAndNothingElse)
{
  Command(kSector + 0x123, FlashController::kEraseCommand);
  EXPECT_EQ(Status(), FlashController::kBusy);
  EXPECT_EQ(ChangedRange(), std::make_pair(long(kSector), long(kSector + NorFlash::kSectorBytes - 1)));
  for (std::uint32_t at = kSector; at < kSector + NorFlash::kSectorBytes; at += 4)
    ASSERT_EQ(WordAt(flash, at), 0xFFFFFFFFu) << std::hex << at;
  EXPECT_EQ(controller.Operations(), 1u);
}

TEST_F(FlashModel, ProgramOnlyClearsBits)
{
  const std::uint32_t old0 = WordAt(flash, kSector), old1 = WordAt(flash, kSector + 4);
  Command(kSector, FlashController::kProgramCommand, {0xFF00FF00u, 0xFFFFFFFFu});
  EXPECT_EQ(WordAt(flash, kSector), old0 & 0xFF00FF00u);
  EXPECT_EQ(WordAt(flash, kSector + 4), old1) << "all ones programs nothing";
  // On an erased sector a program writes its words exactly.
  now += FlashController::kProgramCyclesPerWord * 2;
  Command(kSector, FlashController::kEraseCommand);
  now += FlashController::kEraseCycles;
  Command(kSector + 8, FlashController::kProgramCommand, {0x12345678u});
  EXPECT_EQ(WordAt(flash, kSector + 8), 0x12345678u);
  EXPECT_EQ(Status(), FlashController::kBusy);
  EXPECT_EQ(controller.Operations(), 3u);
}

TEST_F(FlashModel, BusyForTheOperationsTimeRefusingEverythingMeanwhile)
{
  const struct {
    const char *what;
    std::uint32_t command;
    std::uint32_t words;
    std::uint64_t cycles;
  } cases[] = {
      {"erase", FlashController::kEraseCommand, 0, 4000 * 100},
      {"program of 1 word", FlashController::kProgramCommand, 1, 2 * 100},
      {"program of a full buffer", FlashController::kProgramCommand, 256, 256 * 2 * 100},
  };
  for (const auto &c : cases) {
    const std::uint64_t start = now;
    Command(kSector, c.command, std::vector<std::uint32_t>(c.words, 0));
    now = start + c.cycles - 1;
    EXPECT_EQ(Status(), FlashController::kBusy) << c.what;
    controller.Write(FlashController::kAddress, 0);  // refused: the address stays
    controller.Write(FlashController::kCommand, FlashController::kEraseCommand);
    EXPECT_EQ(Status(), FlashController::kBusy | FlashController::kError) << c.what;
    EXPECT_EQ(controller.Read(FlashController::kAddress), kSector) << c.what;
    now = start + c.cycles;
    EXPECT_EQ(Status(), FlashController::kError) << c.what << ": idle, the refusal still shown";
    now += 1;
  }
  EXPECT_EQ(controller.Operations(), 3u) << "refused commands are no operations";
}

TEST_F(FlashModel, RefusesWhatLiesOutsideOrDoesNotFit)
{
  const struct {
    const char *what;
    std::uint32_t address;
    std::uint32_t command;
    std::uint32_t words;
  } cases[] = {
      {"erase past the flash", NorFlash::kBytes, FlashController::kEraseCommand, 0},
      {"program past the flash", NorFlash::kBytes, FlashController::kProgramCommand, 1},
      {"program running off the end", NorFlash::kBytes - 4, FlashController::kProgramCommand, 2},
      {"program of no word", kSector, FlashController::kProgramCommand, 0},
      {"program of more than the buffer", kSector, FlashController::kProgramCommand, 257},
      {"program not word aligned", kSector + 2, FlashController::kProgramCommand, 1},
      {"both commands at once", kSector, FlashController::kEraseCommand | FlashController::kProgramCommand, 1},
      {"no command", kSector, 0, 1},
  };
  for (const auto &c : cases) {
    Command(c.address, c.command, std::vector<std::uint32_t>(c.words > 256 ? 0 : c.words, 0));
    if (c.words > 256) {
      controller.Write(FlashController::kCount, c.words);
      controller.Write(FlashController::kCommand, c.command);
    }
    EXPECT_EQ(Status(), FlashController::kError) << c.what;
    EXPECT_EQ(ChangedRange().first, -1) << c.what;
  }
  EXPECT_EQ(controller.Operations(), 0u);
  // The last word of the flash is still in reach; the next accepted command clears the refusal.
  Command(NorFlash::kBytes - 4, FlashController::kProgramCommand, {0});
  EXPECT_EQ(Status(), FlashController::kBusy);
  EXPECT_EQ(WordAt(flash, NorFlash::kBytes - 4), 0u);
}

// The power fails during the planned operation: that one is left cut short
// as silicon leaves it, the controller is dead until the reset, and the same
// cut always leaves the same bytes.
TEST_F(FlashModel, PowerCutLeavesTheOperationCutShort)
{
  bool failed = false;
  controller.SetPowerFails([](void *flag) { *static_cast<bool *>(flag) = true; }, &failed);
  controller.PlanPowerCut(2);
  Command(kSector, FlashController::kEraseCommand);
  ASSERT_FALSE(failed);
  now += FlashController::kEraseCycles;
  // Words whose every bit a cut can show: half the bits to clear in each.
  std::vector<std::uint32_t> words(200);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = i % 2 ? 0x00000000u : 0x0F0F0F0Fu;
  Command(kSector, FlashController::kProgramCommand, words);
  ASSERT_TRUE(failed);
  EXPECT_EQ(controller.Operations(), 2u);
  std::size_t programmed = 0;
  while (programmed < words.size() && WordAt(flash, kSector + 4 * programmed) == words[programmed]) ++programmed;
  ASSERT_LT(programmed, words.size()) << "a cut program is not a whole one";
  const std::uint32_t partial = WordAt(flash, kSector + 4 * programmed);
  EXPECT_NE(partial, 0xFFFFFFFFu) << "the word at the cut is partly programmed";
  EXPECT_EQ(partial & words[programmed], words[programmed]) << "only bits the program clears are cleared";
  for (std::size_t i = programmed + 1; i < words.size(); ++i)
    ASSERT_EQ(WordAt(flash, kSector + 4 * i), 0xFFFFFFFFu) << "word " << i << " after the cut";
  // Dead: reads nothing, takes nothing, until the reset.
  EXPECT_EQ(Status(), 0u);
  Command(kSector + 0x1000, FlashController::kEraseCommand);
  EXPECT_EQ(controller.Operations(), 2u);
  controller.Reset();
  EXPECT_EQ(Status(), 0u);
  Command(kSector + 0x1000, FlashController::kEraseCommand);
  EXPECT_EQ(Status(), FlashController::kBusy);
  EXPECT_EQ(controller.Operations(), 3u);

  // A cut erase: neither the old bytes nor erased, only in its sector, and repeatable.
  NorFlash cut, again;
  cut.Load(before);
  again.Load(before);
  cut.EraseCut(kSector, 7);
  again.EraseCut(kSector, 7);
  std::size_t erased = 0, kept = 0;
  for (std::uint32_t i = 0; i < NorFlash::kSectorBytes; ++i) {
    erased += cut.Bytes()[kSector + i] == 0xFF;
    kept += cut.Bytes()[kSector + i] == before[kSector + i];
  }
  EXPECT_LT(erased, NorFlash::kSectorBytes / 16);
  EXPECT_LT(kept, NorFlash::kSectorBytes / 16);
  EXPECT_EQ(std::memcmp(cut.Bytes(), before.data(), kSector), 0);
  EXPECT_EQ(
      std::memcmp(cut.Bytes() + kSector + NorFlash::kSectorBytes, before.data() + kSector + NorFlash::kSectorBytes,
                  NorFlash::kBytes - kSector - NorFlash::kSectorBytes),
      0);
  EXPECT_EQ(std::memcmp(cut.Bytes(), again.Bytes(), NorFlash::kBytes), 0);
}

std::vector<std::uint8_t> FileBytes(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The device's flash across runs: made from the image when absent, every
// change written back, and read back instead of the image next time.
TEST(FlashFile, KeepsTheFlashAcrossRuns)
{
  const std::string path = testing::TempDir() + "flash-file-test.bin";
  std::remove(path.c_str());
  const std::vector<std::uint8_t> image(NorFlash::kBytes, 0x5A);
  {
    std::vector<std::uint8_t> flash = image;
    NorFlash nor;
    emu::FlashFile file;
    ASSERT_EQ(file.Open(path, flash, nor), "");
    EXPECT_FALSE(file.Existed());
    EXPECT_TRUE(FileBytes(path) == image);
    nor.Erase(kSector);
    const std::uint32_t word = 0x01020304;
    nor.Program(kSector + 8, &word, 1);
    std::vector<std::uint8_t> expected = image;
    std::fill_n(expected.begin() + kSector, NorFlash::kSectorBytes, 0xFF);
    std::memcpy(&expected[kSector + 8], &word, 4);
    EXPECT_TRUE(FileBytes(path) == expected) << "each change is in the file at once";
  }
  std::vector<std::uint8_t> other(NorFlash::kBytes, 0x00);
  NorFlash nor;
  emu::FlashFile file;
  ASSERT_EQ(file.Open(path, other, nor), "");
  EXPECT_TRUE(file.Existed());
  EXPECT_EQ(WordAt(nor, kSector + 8), 0x01020304u) << "the file's flash, not the image given";
  EXPECT_EQ(WordAt(nor, 0), 0x5A5A5A5Au);
  EXPECT_TRUE(other == FileBytes(path));
  std::remove(path.c_str());

  std::ofstream(path, std::ios::binary) << "short";
  std::vector<std::uint8_t> flash = image;
  NorFlash short_nor;
  emu::FlashFile short_file;
  EXPECT_EQ(short_file.Open(path, flash, short_nor), path + ": 5 bytes, not a whole flash (1048576)");
  std::remove(path.c_str());
}

}  // namespace
