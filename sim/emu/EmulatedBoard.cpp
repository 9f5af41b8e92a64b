#include "EmulatedBoard.h"

#include "ChipMemory.h"
#include "Emulator.h"
#include "FlashFile.h"
#include "FlashImage.h"
#include "HostWiring.h"
#include "StackUse.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace emu {

namespace {

constexpr int kFaultStatus = 3;
// The control FIFO's line that resets the chip as its reset pin would.
const char kChipResetLine[] = "chip-reset";
// How long an image told "stop" may take to halt by itself.
constexpr auto kStopGrace = std::chrono::seconds(5);
// The signal handler only sets a flag, so the watcher has to look for it at this interval.
constexpr auto kStopLook = std::chrono::milliseconds(10);

// The chip of the current run from reset; none between two. Set and cleared
// on the thread that runs the chips, where the signals' handlers also run;
// the control FIFO's thread reads it under the lock.
std::atomic<Emulator *> Running{nullptr};
std::mutex RunningLock;
// Instructions of the runs before the current one.
std::atomic<std::uint64_t> EarlierInstructions{0};
// With a control FIFO, the first SIGTERM or SIGINT asks the image to stop.
bool AskImageToStop;
std::atomic<bool> StopAsked{false};
// The board's run is to end: each new chip is stopped at once.
std::atomic<bool> EndWanted{false};

std::uint64_t InstructionsSoFar()
{
  const Emulator *chip = Running.load();
  return EarlierInstructions.load() + (chip != nullptr ? chip->Instructions() : 0);
}

// On the chips' thread (the signals' handlers run there): the chip cannot
// be replaced meanwhile.
void EndRun()
{
  EndWanted = true;
  if (Emulator *chip = Running.load()) chip->RequestStopFromSignal();
}

// On another thread: under the lock, as the chips' thread may be replacing the chip.
void EndRunFromThread()
{
  EndWanted = true;
  std::lock_guard<std::mutex> lock(RunningLock);
  if (Emulator *chip = Running.load()) chip->RequestStop();
}

void OnStop(int)
{
  if (AskImageToStop && !StopAsked.exchange(true)) return;
  EndRun();
}

// Types "stop" once it is asked for, then ends the run if the image has not
// halted within the grace time; returns when the run has ended.
void WatchForStop(sim::UartModel &uart, const std::atomic<bool> &ended)
{
  while (!ended && !StopAsked) std::this_thread::sleep_for(kStopLook);
  if (ended) return;
  uart.Receive("stop\n");
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kStopLook);
  EndRunFromThread();
}

// The control FIFO's firmware lines, typed at UART1's terminal; the chip's
// reset is the board's.
void TypeLine(const std::string &line, void *uart)
{
  if (line != kChipResetLine) {
    static_cast<sim::UartModel *>(uart)->Receive(line + "\n");
    return;
  }
  std::lock_guard<std::mutex> lock(RunningLock);
  if (Emulator *chip = Running.load()) chip->RequestReset();
}

// The stop and count signals go to the chips' thread alone: the board's
// other threads start with them blocked.
void HoldBoardSignals(int how)
{
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&set, signal);
  pthread_sigmask(how, &set, nullptr);
}

void SetRunning(Emulator *chip)
{
  std::lock_guard<std::mutex> lock(RunningLock);
  Running = chip;
}

// SIGUSR1: the instruction count so far, for a bench that measures the
// instructions a transfer costs. Only async-signal-safe calls.
void OnCountAsked(int)
{
  static const char kHead[] = "zm740-board: instructions so far ";
  char line[64];
  std::size_t length = sizeof kHead - 1;
  std::memcpy(line, kHead, length);
  char digits[24];
  std::size_t count = 0;
  for (std::uint64_t n = InstructionsSoFar(); count == 0 || n != 0; n /= 10) digits[count++] = char('0' + n % 10);
  while (count != 0) line[length++] = digits[--count];
  line[length++] = '\n';
  [[maybe_unused]] ssize_t n = write(2, line, length);
}

int Fail(const std::string &why)
{
  std::fprintf(stderr, "zm740-board: %s\n", why.c_str());
  return 1;
}

// The flash the chip starts with: the device's file, or the image with the
// writes over it (also what a new file is made of).
std::string PrepareFlash(const EmulatedBoardSettings &settings, FlashFile &file, sim::NorFlash &nor)
{
  FlashImage image = LoadFlashImage(settings.image);
  if (!image.error.empty()) return image.error;
  const std::string unwritten = WriteIntoFlash(settings.writes, image.bytes);
  if (!unwritten.empty()) return settings.image + ": " + unwritten;
  if (settings.flashFile.empty()) {
    nor.Load(image.bytes);
    return "";
  }
  return file.Open(settings.flashFile, image.bytes, nor);
}

struct Lives {
  RunOutcome last;
  unsigned resets = 0;
  unsigned powerCuts = 0;
  // Over every life: the image's handler may not say.
  std::uint64_t undefinedTaken = 0;
  std::string firstUndefined;
};

// The chip from reset until a run ends other than by a reset or a power cut:
// each new start a new core on the same models, RAM and registers cleared,
// the flash as it stands.
Lives RunFromResetOn(sim::DeviceModels &models, std::unique_ptr<Emulator> chip)
{
  Lives lives;
  for (;;) {
    SetRunning(chip.get());
    if (EndWanted) chip->RequestStop();
    lives.last = chip->Run();
    SetRunning(nullptr);
    EarlierInstructions += chip->Instructions();
    lives.undefinedTaken += chip->UndefinedTaken();
    if (lives.firstUndefined.empty()) lives.firstUndefined = chip->FirstUndefined();
    if (lives.last.kind != RunOutcome::kReset && lives.last.kind != RunOutcome::kPowerCut) return lives;
    ++(lives.last.kind == RunOutcome::kReset ? lives.resets : lives.powerCuts);
    models.ResetChip();
    chip.reset();  // one core at a time
    chip = std::make_unique<Emulator>(models);
    if (!chip->error().empty()) {
      lives.last = {RunOutcome::kFault, chip->error()};
      return lives;
    }
  }
}

}  // namespace

int RunEmulatedBoard(const EmulatedBoardSettings &settings)
{
  if (!sim::MapChipMemory()) return Fail("cannot map the chip's addresses in this process");
  static sim::DeviceModels models;  // without the native board's register trap
  static FlashFile file;  // written back until the process ends
  const std::string unprepared = PrepareFlash(settings, file, models.flash);
  if (!unprepared.empty()) return Fail(unprepared);
  models.flashController.PlanPowerCut(settings.powerCutDuring);
  // The first core's reset clears RAM and the register block: before the wire and the DMA start.
  auto chip = std::make_unique<Emulator>(models);
  if (!chip->error().empty()) return Fail(chip->error());
  HoldBoardSignals(SIG_BLOCK);
  sim::HostWiring host(models, settings.host, TypeLine, &models.uart);
  AskImageToStop = host.HasControl();
  std::atomic<bool> ended{false};
  std::thread stopWatch;
  if (host.error().empty() && AskImageToStop) stopWatch = std::thread([&] { WatchForStop(models.uart, ended); });
  HoldBoardSignals(SIG_UNBLOCK);
  if (!host.error().empty()) return Fail(host.error());
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);
  std::signal(SIGUSR1, OnCountAsked);

  const auto start = std::chrono::steady_clock::now();
  const Lives lives = RunFromResetOn(models, std::move(chip));
  const RunOutcome &outcome = lives.last;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ended = true;
  if (stopWatch.joinable()) stopWatch.join();
  host.FlushTerminal();
  const double instructions = static_cast<double>(InstructionsSoFar());
  std::fprintf(stderr, "zm740-board: %.0f instructions emulated in %.3f s: %.2f M/s\n", instructions, took.count(),
               took.count() > 0 ? instructions / took.count() / 1e6 : 0.0);
  std::fprintf(stderr, "zm740-board: %llu flash operations, %u power cuts, %u resets\n",
               static_cast<unsigned long long>(models.flashController.Operations()), lives.powerCuts, lives.resets);
  // RAM holds the last life's stacks: each start from reset clears RAM and the start-up paints them again.
  const std::vector<StackUse> stacks = ReadStackUse();
  if (!stacks.empty())
    std::fprintf(stderr, "zm740-board: deepest stack use: %s%s\n", DescribeStackUse(stacks).c_str(),
                 lives.resets + lives.powerCuts != 0 ? " (since the chip's last restart)" : "");
  host.ReportFrames();
  // The image's handler runs, and may only loop: say what it was given.
  if (lives.undefinedTaken != 0)
    std::fprintf(stderr, "zm740-board: undefined instructions the chip took: %llu, the first %s\n",
                 static_cast<unsigned long long>(lives.undefinedTaken), lives.firstUndefined.c_str());
  if (outcome.kind == RunOutcome::kHalted)
    std::fprintf(stderr, "zm740-board: the chip halted: %s\n", outcome.message.c_str());
  if (outcome.kind == RunOutcome::kFault) {
    std::fprintf(stderr, "zm740-board: the emulated chip stopped: %s\n", outcome.message.c_str());
    return kFaultStatus;
  }
  return 0;
}

}  // namespace emu
