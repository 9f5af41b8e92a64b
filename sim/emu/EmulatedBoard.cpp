#include "EmulatedBoard.h"

#include "ChipMemory.h"
#include "Emulator.h"
#include "FlashImage.h"
#include "HostWiring.h"
#include "StackUse.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace emu {

namespace {

constexpr int kFaultStatus = 3;
// How long an image told "stop" may take to halt by itself.
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kStopLook = std::chrono::milliseconds(10);

Emulator *Running;
// With a control FIFO, the first SIGTERM or SIGINT asks the image to stop.
bool AskImageToStop;
std::atomic<bool> StopAsked{false};

void OnStop(int)
{
  if (Running == nullptr) return;
  if (AskImageToStop && !StopAsked.exchange(true)) return;
  Running->RequestStopFromSignal();
}

// Types "stop" once it is asked for, then ends the run if the image has not
// halted within the grace time; returns when the run has ended.
void WatchForStop(Emulator &chip, sim::UartModel &uart, const std::atomic<bool> &ended)
{
  while (!ended && !StopAsked) std::this_thread::sleep_for(kStopLook);
  if (ended) return;
  uart.Receive("stop\n");
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kStopLook);
  chip.RequestStop();
}

// The control FIFO's firmware lines, typed at UART1's terminal.
void TypeLine(const std::string &line, void *uart)
{
  static_cast<sim::UartModel *>(uart)->Receive(line + "\n");
}

// SIGUSR1: the instruction count so far, for a bench that measures the
// instructions a transfer costs. Only async-signal-safe calls.
void OnCountAsked(int)
{
  if (Running == nullptr) return;
  static const char kHead[] = "zm740-board: instructions so far ";
  char line[64];
  std::size_t length = sizeof kHead - 1;
  std::memcpy(line, kHead, length);
  char digits[24];
  std::size_t count = 0;
  for (std::uint64_t n = Running->Instructions(); count == 0 || n != 0; n /= 10) digits[count++] = char('0' + n % 10);
  while (count != 0) line[length++] = digits[--count];
  line[length++] = '\n';
  [[maybe_unused]] ssize_t n = write(2, line, length);
}

int Fail(const std::string &why)
{
  std::fprintf(stderr, "zm740-board: %s\n", why.c_str());
  return 1;
}

}  // namespace

int RunEmulatedBoard(const EmulatedBoardSettings &settings)
{
  FlashImage image = LoadFlashImage(settings.image);
  if (!image.error.empty()) return Fail(image.error);
  const std::string unwritten = WriteIntoFlash(settings.writes, image.bytes);
  if (!unwritten.empty()) return Fail(settings.image + ": " + unwritten);
  if (!sim::MapChipMemory()) return Fail("cannot map the chip's addresses in this process");
  static sim::DeviceModels models;  // without the native board's register trap
  // Its reset clears RAM and the register block: before the wire and the DMA start.
  Emulator chip(image.bytes, models);
  if (!chip.error().empty()) return Fail(chip.error());
  sim::HostWiring host(models, settings.host, TypeLine, &models.uart);
  if (!host.error().empty()) return Fail(host.error());
  AskImageToStop = host.HasControl();
  std::atomic<bool> ended{false};
  std::thread stopWatch;
  if (AskImageToStop) stopWatch = std::thread([&] { WatchForStop(chip, models.uart, ended); });
  Running = &chip;
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);
  std::signal(SIGUSR1, OnCountAsked);

  const auto start = std::chrono::steady_clock::now();
  const RunOutcome outcome = chip.Run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  Running = nullptr;
  ended = true;
  if (stopWatch.joinable()) stopWatch.join();
  host.FlushTerminal();
  const double instructions = static_cast<double>(chip.Instructions());
  std::fprintf(stderr, "zm740-board: %.0f instructions emulated in %.3f s: %.2f M/s\n", instructions, took.count(),
               took.count() > 0 ? instructions / took.count() / 1e6 : 0.0);
  const std::vector<StackUse> stacks = ReadStackUse();
  if (!stacks.empty()) std::fprintf(stderr, "zm740-board: deepest stack use: %s\n", DescribeStackUse(stacks).c_str());
  host.ReportFrames();
  // The image's handler runs, and may only loop: say what it was given.
  if (chip.UndefinedTaken() != 0)
    std::fprintf(stderr, "zm740-board: undefined instructions the chip took: %llu, the first %s\n",
                 static_cast<unsigned long long>(chip.UndefinedTaken()), chip.FirstUndefined().c_str());
  if (outcome.kind == RunOutcome::kHalted)
    std::fprintf(stderr, "zm740-board: the chip halted: %s\n", outcome.message.c_str());
  if (outcome.kind == RunOutcome::kFault) {
    std::fprintf(stderr, "zm740-board: the emulated chip stopped: %s\n", outcome.message.c_str());
    return kFaultStatus;
  }
  return 0;
}

}  // namespace emu
