// The emulated chip running small hand-made images: UART output, interrupts
// into Thumb code, the sleep on WFI, the halt, and the faults that stop it.
#include "ChipMap.h"
#include "ChipMemory.h"
#include "Emulator.h"
#include "FlashImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Counters the interrupt programs keep at the start of RAM.
enum : std::uint32_t { kPasses = 0, kBads = 4, kIrqs = 8, kFiqs = 12, kLastR0 = 16, kLastR1 = 20, kLastR4 = 24 };
constexpr std::uint32_t kMacEvent = 1u << 1;  // the event the programs enable
constexpr std::uint64_t kInstructionsPerPass = 7038;
constexpr std::uint64_t kBound = 50000000;  // instructions: no run can hang a test

std::uint32_t Counter(std::uint32_t offset)
{
  return *sim::ChipWord(emu::kRamBase + offset);
}

class EmulatorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim::MapChipMemory()); }

  std::unique_ptr<emu::Emulator> Load(const char *name)
  {
    const emu::FlashImage image = emu::LoadFlashImage(std::string(EMU_PROGRAMS) + "/" + name + ".bin");
    EXPECT_EQ(image.error, "");
    auto chip = std::make_unique<emu::Emulator>(image.bytes, models);
    EXPECT_EQ(chip->error(), "");
    chip->LimitInstructions(kBound);
    return chip;
  }

  sim::DeviceModels models;
};

// UART1's clock, driven by the test: each look moves it on by kStepNs.
constexpr std::uint64_t kStepNs = 1000;
std::uint64_t SteppedNs(void *now)
{
  return *static_cast<std::uint64_t *>(now) += kStepNs;
}

TEST_F(EmulatorTest, ThumbCodePrintsThroughTheUartAtItsCharacterTime)
{
  std::string printed;
  models.uart.SetSink([](std::uint8_t byte, void *out) { static_cast<std::string *>(out)->push_back(char(byte)); },
                      &printed);
  auto chip = Load("uart");
  std::uint64_t now = 0;
  models.uart.SetClock(SteppedNs, &now);
  chip->LimitInstructions(100000);
  EXPECT_EQ(chip->Run().kind, emu::RunOutcome::kAtLimit);
  EXPECT_EQ(printed, "hello from Thumb\n");
  // The program polls the line status before each byte: every byte after the
  // first waited out the one before (86.4 us at the divisor it set), each
  // look a step on, till the first look that found the line free.
  const std::uint64_t characterNs = models.uart.CharacterNs();
  EXPECT_EQ(characterNs, 86400u);
  EXPECT_EQ(models.uart.StatusReads(), 1 + (printed.size() - 1) * (characterNs / kStepNs + 1));
  EXPECT_GE(chip->Instructions(), 100000u);
}

// The main loop's registers and flags after 1000 rounds, as the Thumb code computes them.
struct Rounds {
  std::uint32_t r0 = 0, r1 = 1, r4 = 0;
};

Rounds ExpectedRounds()
{
  Rounds r;
  const std::uint32_t r2 = 0x9E3779B9;
  for (int i = 0; i < 1000; ++i) {
    std::uint64_t sum = std::uint64_t(r.r0) + r2;  // adds r0, r0, r2
    r.r0 = std::uint32_t(sum);
    sum = std::uint64_t(r.r1) + r.r0 + (sum >> 32);  // adcs r1, r0
    r.r1 = std::uint32_t(sum);
    r.r0 ^= r.r1;  // eors r0, r1
    r.r0 = r.r0 >> 7 | r.r0 << 25;  // rors r0, r6 (7): carry is bit 31
    sum = std::uint64_t(r.r4) + r.r1 + (r.r0 >> 31);  // adcs r4, r1
    r.r4 = std::uint32_t(sum);
  }
  return r;
}

TEST_F(EmulatorTest, IrqAndFiqReturnIntoThumbCodeWithRegistersIntact)
{
  auto chip = Load("interrupts");
  chip->LimitInstructions(0);
  constexpr int kRaises = 2000;
  const auto start = Clock::now();
  std::thread line([&] {
    for (int i = 0; i < kRaises; ++i) {
      models.mac.RaiseOtherEvents(kMacEvent);
      std::this_thread::sleep_for(std::chrono::microseconds(20 + i % 37));
    }
    chip->RequestStop();
  });
  const emu::RunOutcome outcome = chip->Run();
  line.join();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(outcome.kind, emu::RunOutcome::kStopped) << outcome.message;
  EXPECT_EQ(Counter(kBads), 0u);
  EXPECT_GT(Counter(kPasses), 10u);
  EXPECT_GT(Counter(kIrqs), kRaises / 4u);
  EXPECT_LE(Counter(kIrqs), std::uint32_t(kRaises));
  EXPECT_GE(Counter(kFiqs), std::uint32_t(ms / 4));
  EXPECT_LE(Counter(kFiqs), std::uint32_t(ms + 2));
  // The count is exact: 7038 Thumb instructions a pass, at most 16 ARM
  // instructions an interrupt, the start-up code, and the unfinished pass.
  const std::uint64_t passes = Counter(kPasses);
  EXPECT_GE(chip->Instructions(), passes * kInstructionsPerPass);
  EXPECT_LE(chip->Instructions(), (passes + 1) * kInstructionsPerPass + 16 * (Counter(kIrqs) + Counter(kFiqs)) + 40);
  const Rounds expected = ExpectedRounds();
  EXPECT_EQ(Counter(kLastR0), expected.r0);
  EXPECT_EQ(Counter(kLastR1), expected.r1);
  EXPECT_EQ(Counter(kLastR4), expected.r4);
}

TEST_F(EmulatorTest, WaitForInterruptSleepsUntilTheTick)
{
  auto chip = Load("interrupts_idle");
  const auto start = Clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    chip->RequestStop();
  });
  const emu::RunOutcome outcome = chip->Run();
  stopper.join();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(outcome.kind, emu::RunOutcome::kStopped) << outcome.message;
  const std::uint32_t fiqs = Counter(kFiqs);
  EXPECT_GE(fiqs, std::uint32_t(ms / 4));
  EXPECT_LE(fiqs, std::uint32_t(ms + 2));
  EXPECT_EQ(Counter(kIrqs), 0u);
  // One pass per wake, and a wake per tick: the core slept in between.
  EXPECT_GE(Counter(kPasses) + 2, fiqs);
  EXPECT_LE(Counter(kPasses), fiqs + 2);
  EXPECT_LT(chip->Instructions(), 100u * (fiqs + 10));
}

TEST_F(EmulatorTest, WaitWithBothInterruptsMaskedHaltsTheChip)
{
  auto chip = Load("halt");
  const emu::RunOutcome outcome = chip->Run();
  EXPECT_EQ(outcome.kind, emu::RunOutcome::kHalted) << outcome.message;
  EXPECT_NE(outcome.message.find("PC 0x00000008, mode SVC"), std::string::npos) << outcome.message;
  EXPECT_EQ(chip->Instructions(), 2u);
}

TEST_F(EmulatorTest, FaultsStopTheChipWithWhereAndWhat)
{
  const struct {
    const char *program;
    const char *what;
    const char *where;
  } cases[] = {
      {"fault_undefined", "undefined instruction", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_read_outside", "read outside the memory map at 0x00300000, 4 bytes", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_write_outside", "write outside the memory map at 0x00C00000, 4 bytes", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_write_flash", "write to flash at 0x00001000", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_fetch_outside", "instruction fetch outside the memory map at 0x00200000",
       "PC 0x00200000, mode SVC, Thumb"},
  };
  for (const auto &c : cases) {
    auto chip = Load(c.program);
    const emu::RunOutcome outcome = chip->Run();
    EXPECT_EQ(outcome.kind, emu::RunOutcome::kFault) << c.program;
    EXPECT_NE(outcome.message.find(c.what), std::string::npos) << c.program << ": " << outcome.message;
    EXPECT_NE(outcome.message.find(c.where), std::string::npos) << c.program << ": " << outcome.message;
    EXPECT_LT(chip->Instructions(), 100u) << c.program;
  }
}

}  // namespace
