// The emulated chip running small hand-made images: UART output, interrupts
// into Thumb code, the sleep on WFI, the halt, the undefined-instruction
// exception on what the ARMv5TE core lacks, and the faults that stop it.
#include "ChipMap.h"
#include "ChipMemory.h"
#include "CpuState.h"
#include "Emulator.h"
#include "FlashImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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

// tick.S: a pass of its main loop, its FIQ without the acknowledgement, and
// the FIQs after which it halts.
constexpr std::uint64_t kTickPassInstructions = 6;
constexpr std::uint64_t kUnackedFiqInstructions = 5;
constexpr std::uint32_t kTicksToHalt = 3;

TEST_F(EmulatorTest, AcknowledgedTickLetsTheMainLoopRun)
{
  auto chip = Load("tick_acked");
  const emu::RunOutcome outcome = chip->Run();
  EXPECT_EQ(outcome.kind, emu::RunOutcome::kHalted) << outcome.message;
  // The halt masks FIQ one pass after the third: a fourth tick may just fall in between.
  EXPECT_GE(Counter(kFiqs), kTicksToHalt);
  EXPECT_LE(Counter(kFiqs), kTicksToHalt + 1);
  // Three milliseconds of the main loop: the FIQs took a few instructions each.
  EXPECT_GT(Counter(kPasses) * kTickPassInstructions, chip->Instructions() * 9 / 10);
}

TEST_F(EmulatorTest, UnacknowledgedTickHoldsFiqForEver)
{
  constexpr std::uint64_t kLimit = 5000000;
  auto chip = Load("tick_not_acked");
  chip->LimitInstructions(kLimit);
  const auto start = Clock::now();
  const emu::RunOutcome outcome = chip->Run();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // The main loop never saw its three ticks: FIQ came back each time it returned.
  EXPECT_EQ(outcome.kind, emu::RunOutcome::kAtLimit) << outcome.message;
  EXPECT_GT(Counter(kFiqs), std::uint32_t(ms + 2)) << "more FIQs than the run had ticks";
  // After the first tick every instruction was the FIQ's (a few of start-up aside).
  EXPECT_LE(chip->Instructions(),
            Counter(kPasses) * kTickPassInstructions + Counter(kFiqs) * kUnackedFiqInstructions + 16);
}

// A chip started again from reset finds the tick idle, then its periods
// ending at the wall clock's pace as for the first.
TEST_F(EmulatorTest, TheTickGoesOnForTheChipStartedAgain)
{
  auto chip = Load("tick_not_acked");
  chip->LimitInstructions(5000000);
  EXPECT_EQ(chip->Run().kind, emu::RunOutcome::kAtLimit);
  ASSERT_TRUE(models.tick.LineHigh()) << "never acknowledged: still pending";
  chip.reset();
  models.ResetChip();
  EXPECT_FALSE(models.tick.LineHigh());
  chip = Load("tick_acked");
  const emu::RunOutcome outcome = chip->Run();
  EXPECT_EQ(outcome.kind, emu::RunOutcome::kHalted) << outcome.message;
  EXPECT_GE(Counter(kFiqs), kTicksToHalt);
  EXPECT_LE(Counter(kFiqs), kTicksToHalt + 1);
}

// The board's devices on the external bus: a word programmed through the
// flash controller, busy on the core's own clock, then the reset control
// ends the run for a restart, which the next core runs from reset.
TEST_F(EmulatorTest, FlashControllerAndResetControlOnTheExternalBus)
{
  constexpr std::uint32_t kProgrammedAt = 0x00040000, kProgrammedWord = 0x12345678;
  auto chip = Load("flash_reset");
  const emu::RunOutcome outcome = chip->Run();
  EXPECT_EQ(outcome.kind, emu::RunOutcome::kReset) << outcome.message;
  std::uint32_t word;
  std::memcpy(&word, models.flash.Bytes() + kProgrammedAt, 4);
  EXPECT_EQ(word, kProgrammedWord);
  EXPECT_EQ(models.flashController.Operations(), 1u);
  // A poll takes four instructions: the word's program time, in instructions, went by busy.
  EXPECT_GE(Counter(0) * 4, sim::FlashController::kProgramCyclesPerWord - 8);
  EXPECT_GE(chip->Instructions(), sim::FlashController::kProgramCyclesPerWord);
  chip.reset();
  models.ResetChip();
  emu::Emulator again(models);
  again.LimitInstructions(kBound);
  EXPECT_EQ(again.Run().kind, emu::RunOutcome::kReset);
  EXPECT_EQ(models.flashController.Operations(), 2u) << "the flash as it stood: the same word programmed again";
}

TEST_F(EmulatorTest, FaultsStopTheChipWithWhereAndWhat)
{
  const struct {
    const char *program;
    const char *what;
    const char *where;
  } cases[] = {
      {"fault_read_outside", "read outside the memory map at 0x00300000, 4 bytes", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_write_outside", "write outside the memory map at 0x00600000, 4 bytes", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_write_flash", "write to flash at 0x00001000", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_fetch_outside", "instruction fetch outside the memory map at 0x00200000",
       "PC 0x00200000, mode SVC, Thumb"},
      {"fault_unaligned_ldr", "unaligned 4-byte read at 0x00808002", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_unaligned_str", "unaligned 4-byte write at 0x00808002", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_unaligned_ldrh", "unaligned 2-byte read at 0x00808001", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_unaligned_strh", "unaligned 2-byte write at 0x00808001", "PC 0x00000100, mode SVC, Thumb"},
      {"fault_unaligned_ldm", "unaligned 4-byte read at 0x00808002", "PC 0x00000100, mode SVC, Thumb"},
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

// What undefined.S's handler keeps at the start of RAM.
enum : std::uint32_t {
  kEntries = 0,
  kLrSeen = 4,
  kSpsrSeen = 8,
  kCpsrSeen = 12,
  kR1Seen = 16,
  kR2Seen = 20,
  kResumed = 24
};
constexpr std::uint32_t kBadPc = 0x100;
constexpr std::uint32_t kBadPcInRam = emu::kRamBase + 0x104;  // the block's copy at RAM + 0x100
constexpr std::uint32_t kUndefinedPasses = 3;
constexpr std::uint32_t kModeMask = 0x1F, kModeSvc = 0x13, kModeUnd = 0x1B;
constexpr std::uint32_t kThumbBit = 1u << 5, kFiqMask = 1u << 6, kIrqMask = 1u << 7;

TEST_F(EmulatorTest, InstructionsTheCoreLacksEnterTheUndefinedVectorExactlyAtThem)
{
  const struct {
    const char *program;
    bool thumb;
    std::uint32_t badPc;
    std::uint32_t entries;  // the RAM variant runs its block once with a good instruction there
  } cases[] = {
      {"undefined_cbz", true, kBadPc, kUndefinedPasses},
      {"undefined_cbz_first", true, kBadPc, kUndefinedPasses},
      {"undefined_cbnz", true, kBadPc, kUndefinedPasses},
      {"undefined_cbnz_first", true, kBadPc, kUndefinedPasses},
      {"undefined_it", true, kBadPc, kUndefinedPasses},
      {"undefined_it_first", true, kBadPc, kUndefinedPasses},
      {"undefined_nop", true, kBadPc, kUndefinedPasses},
      {"undefined_nop_first", true, kBadPc, kUndefinedPasses},
      {"undefined_wfi", true, kBadPc, kUndefinedPasses},
      {"undefined_wfi_first", true, kBadPc, kUndefinedPasses},
      {"undefined_blx_odd", true, kBadPc, kUndefinedPasses},
      {"undefined_blx_odd_first", true, kBadPc, kUndefinedPasses},
      {"undefined_udf", true, kBadPc, kUndefinedPasses},
      {"undefined_udf_first", true, kBadPc, kUndefinedPasses},
      {"undefined_arm_rev", false, kBadPc, kUndefinedPasses},
      {"undefined_arm_rev_first", false, kBadPc, kUndefinedPasses},
      {"undefined_arm_no_coprocessor", false, kBadPc, kUndefinedPasses},
      {"undefined_arm_no_coprocessor_first", false, kBadPc, kUndefinedPasses},
      {"undefined_wfi_in_ram", true, kBadPcInRam, kUndefinedPasses - 1},
  };
  for (const auto &c : cases) {
    auto chip = Load(c.program);
    const emu::RunOutcome outcome = chip->Run();
    // After its last return the program halts in SVC mode, where it ran.
    EXPECT_EQ(outcome.kind, emu::RunOutcome::kHalted) << c.program << ": " << outcome.message;
    EXPECT_NE(outcome.message.find("mode SVC, ARM"), std::string::npos) << c.program << ": " << outcome.message;
    EXPECT_EQ(Counter(kEntries), c.entries) << c.program;
    EXPECT_EQ(Counter(kResumed), kUndefinedPasses) << c.program;
    EXPECT_EQ(chip->UndefinedTaken(), c.entries) << c.program;
    EXPECT_NE(chip->FirstUndefined().find(" at PC " + emu::Hex32(c.badPc) +
                                          (c.thumb ? ", mode SVC, Thumb" : ", mode SVC, ARM")),
              std::string::npos)
        << c.program << ": " << chip->FirstUndefined();
    // LR: the next instruction; SPSR: SVC mode, masked, in the state it ran in.
    EXPECT_EQ(Counter(kLrSeen), c.badPc + (c.thumb ? 2 : 4)) << c.program;
    const std::uint32_t spsr = Counter(kSpsrSeen), cpsr = Counter(kCpsrSeen);
    EXPECT_EQ(spsr & kModeMask, kModeSvc) << c.program;
    EXPECT_EQ((spsr & kThumbBit) != 0, c.thumb) << c.program;
    EXPECT_EQ(spsr & (kIrqMask | kFiqMask), kIrqMask | kFiqMask) << c.program;
    // The handler: UND mode in ARM state, IRQ masked, FIQ as it was, the flags kept.
    EXPECT_EQ(cpsr & kModeMask, kModeUnd) << c.program;
    EXPECT_EQ(cpsr & (kThumbBit | kIrqMask | kFiqMask), kIrqMask | kFiqMask) << c.program;
    EXPECT_EQ(cpsr >> 28, spsr >> 28) << c.program;
    // The instructions before the bad one ran, in its block or the one before.
    EXPECT_EQ(Counter(kR1Seen), 0x11u) << c.program;
    EXPECT_EQ(Counter(kR2Seen), 0x12u) << c.program;
  }
}

// Code checked clean once and then programmed over is checked again: the
// board's flash controller can rewrite what the core ran (the IAP's copy).
TEST_F(EmulatorTest, FlashProgrammedOverCheckedCodeIsCheckedAgain)
{
  auto chip = Load("undefined_none");
  ASSERT_EQ(chip->Run().kind, emu::RunOutcome::kHalted);
  ASSERT_EQ(chip->UndefinedTaken(), 0u) << "MOV r8, r8 is the core's own";
  // The first sector again, with a Thumb NOP hint over the good instruction.
  std::vector<std::uint8_t> sector(models.flash.Bytes(), models.flash.Bytes() + sim::NorFlash::kSectorBytes);
  sector[kBadPc] = 0x00;
  sector[kBadPc + 1] = 0xBF;
  std::vector<std::uint32_t> words(sector.size() / 4);
  std::memcpy(words.data(), sector.data(), sector.size());
  models.flash.Erase(0);
  models.flash.Program(0, words.data(), static_cast<std::uint32_t>(words.size()));
  const emu::RunOutcome again = chip->Run();
  EXPECT_EQ(again.kind, emu::RunOutcome::kHalted) << again.message;
  EXPECT_EQ(chip->UndefinedTaken(), kUndefinedPasses);
}

}  // namespace
