// The board's NOR flash controller on the external bus: an address, a word
// count, a command and a status register, and a program buffer. Each
// accepted command is one flash operation: a sector erase, or one program
// of up to kBufferWords words from the buffer. It takes effect on the array
// at once and reads busy for the operation's time on the chip's clock,
// refusing commands and writes meanwhile. A power cut planned for the Nth
// operation since the board started leaves that one cut short and the
// controller dead until the chip's next reset.
#pragma once

#include "BoardRegisters.h"
#include "BusDevice.h"
#include "NorFlash.h"

#include <cstdint>

namespace sim {

class FlashController final : public BusDevice {
 public:
  // The chip's clock in core cycles since its reset.
  using Clock = std::uint64_t (*)(void *context);
  using PowerFails = void (*)(void *context);

  // Register offsets and bits (BoardRegisters.h).
  static constexpr std::uint32_t kAddress = FLASHCTL_ADDRESS;
  static constexpr std::uint32_t kCount = FLASHCTL_COUNT;
  static constexpr std::uint32_t kCommand = FLASHCTL_COMMAND;
  static constexpr std::uint32_t kStatus = FLASHCTL_STATUS;
  static constexpr std::uint32_t kBuffer = FLASHCTL_BUFFER;
  static constexpr std::uint32_t kBufferWords = FLASHCTL_BUFFER_WORDS;
  static constexpr std::uint32_t kEraseCommand = RB_FLASHCTL_ERASE;
  static constexpr std::uint32_t kProgramCommand = RB_FLASHCTL_PROGRAM;
  static constexpr std::uint32_t kBusy = RB_FLASHCTL_BUSY;
  static constexpr std::uint32_t kError = RB_FLASHCTL_ERROR;
  // The operations' times at the core's 100 MHz.
  static constexpr std::uint64_t kCyclesPerMicrosecond = 100;
  static constexpr std::uint64_t kEraseCycles = 4000 * kCyclesPerMicrosecond;
  static constexpr std::uint64_t kProgramCyclesPerWord = 2 * kCyclesPerMicrosecond;

  explicit FlashController(NorFlash &flash) : flash_(flash) {}
  // Set before the chip runs: without a clock, every operation ends at once.
  void SetClock(Clock clock, void *context)
  {
    clock_ = clock;
    clockContext_ = context;
  }
  // Power fails during operation `operation` (1 the first; 0 never).
  void PlanPowerCut(std::uint64_t operation) { cutAt_ = operation; }
  // Whoever runs the chip, told from inside the write that started the cut operation.
  void SetPowerFails(PowerFails fails, void *context)
  {
    fails_ = fails;
    failsContext_ = context;
  }
  // The chip's reset (also power coming back): registers cleared, idle. An
  // operation that was running has ended: the flash finishes what it began.
  void Reset();
  // Operations accepted since the board started, a cut one included.
  std::uint64_t Operations() const { return operations_; }

  std::uint32_t Read(std::uint32_t offset) override;
  void Write(std::uint32_t offset, std::uint32_t value) override;

 private:
  std::uint64_t Now() const { return clock_ != nullptr ? clock_(clockContext_) : 0; }
  bool Busy() const { return Now() < busyUntil_; }
  // The command's operation, or false when it is refused.
  bool Start(std::uint32_t command);
  bool Valid(std::uint32_t command) const;

  NorFlash &flash_;
  Clock clock_ = nullptr;
  void *clockContext_ = nullptr;
  PowerFails fails_ = nullptr;
  void *failsContext_ = nullptr;
  std::uint64_t cutAt_ = 0;
  std::uint64_t operations_ = 0;
  bool dead_ = false;  // power has failed: nothing until the reset
  std::uint64_t busyUntil_ = 0;
  std::uint32_t address_ = 0;
  std::uint32_t count_ = 0;
  bool error_ = false;
  std::uint32_t buffer_[kBufferWords] = {};
};

}  // namespace sim
