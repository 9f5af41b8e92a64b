#include "NativeBoard.h"

#include "Debug.h"
#include "HostWiring.h"
#include "TrappedModels.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <time.h>

namespace sim {

namespace {

constexpr std::uint32_t kTickMs = 5;
// Only an idle pass sleeps, and briefly: busy, the loop spins.
constexpr long kIdlePauseNs = 50000;
constexpr long kSettlePassNs = 1000000;

std::atomic<bool> Stop{false};

void OnStop(int)
{
  Stop = true;
}

// The C library's output reaches the chip through fputc (the debug module's:
// UART1), one character each.
ssize_t ThroughFputc(void *, const char *text, size_t length)
{
  for (size_t i = 0; i < length; ++i) fputc(static_cast<unsigned char>(text[i]), stdout);
  return static_cast<ssize_t>(length);
}

// Between passes while the firmware settles at the end.
void PauseAPass()
{
  const struct timespec pass = {0, kSettlePassNs};
  nanosleep(&pass, nullptr);
}

// The control FIFO's firmware lines, queued by its thread for the main loop:
// the firmware is never called from another thread.
struct LineQueue {
  std::mutex mutex;
  std::deque<std::string> lines;

  static void Add(const std::string &line, void *self)
  {
    auto &queue = *static_cast<LineQueue *>(self);
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.lines.push_back(line);
  }

  bool Take(std::string &line)
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (lines.empty()) return false;
    line = std::move(lines.front());
    lines.pop_front();
    return true;
  }
};

// Runs the queued commands; false once one asked the board to stop.
bool RunCommands(LineQueue &queue, const NativeFirmware &firmware)
{
  std::string line;
  while (queue.Take(line)) {
    if (!firmware.command(line)) return false;
  }
  return true;
}

int Fail(const std::string &why)
{
  std::fprintf(stderr, "zm740-board: %s\n", why.c_str());
  return 1;
}

}  // namespace

int RunNativeBoard(const NativeBoardSettings &settings)
{
  DeviceModels *models = StartTrappedModels();
  if (models == nullptr) return Fail("cannot map the chip's addresses in this process");
  cookie_io_functions_t uart = {nullptr, ThroughFputc, nullptr, nullptr};
  FILE *console = fopencookie(nullptr, "w", uart);
  setvbuf(console, nullptr, _IONBF, 0);
  stdout = console;

  static LineQueue commands;
  HostWiring host(*models, settings.host, LineQueue::Add, &commands);
  if (!host.error().empty()) return Fail(host.error());
  const NativeFirmware &firmware = settings.firmware;
  ConnectEthernetIrq(models->mac, firmware.ethernetIrq);
  StartTickTimer(firmware.tick, kTickMs);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);

  firmware.start();
  const struct timespec pause = {0, kIdlePauseNs};
  while (!Stop) {
    const bool workLeft = firmware.pass();
    if (!RunCommands(commands, firmware)) break;
    if (!workLeft && models->mac.FramesWaiting() == 0) nanosleep(&pause, nullptr);
  }
  firmware.finish(PauseAPass);
  host.FlushTerminal();
  StopTickTimer();
  host.ReportFrames();
  return 0;
}

}  // namespace sim
