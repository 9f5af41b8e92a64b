#include "NativeBoard.h"

#include "ControlFifo.h"
#include "Debug.h"
#include "MacDma.h"
#include "PcapWriter.h"
#include "TapPort.h"
#include "TerminalLine.h"
#include "TrappedModels.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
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
  static TerminalLine terminal;
  models->uart.SetSink(ToTerminal, &terminal);
  cookie_io_functions_t uart = {nullptr, ThroughFputc, nullptr, nullptr};
  FILE *console = fopencookie(nullptr, "w", uart);
  setvbuf(console, nullptr, _IONBF, 0);
  stdout = console;

  std::unique_ptr<PcapWriter> capture;
  if (!settings.pcap.empty()) {
    capture = std::make_unique<PcapWriter>(settings.pcap);
    if (!capture->error().empty()) return Fail(capture->error());
  }
  TapPort tap(models->mac, settings.tap, settings.wire, capture.get());
  if (!tap.error().empty()) return Fail(tap.error());
  static LineQueue commands;
  std::unique_ptr<ControlFifo> control;
  if (!settings.control.empty())
    control = std::make_unique<ControlFifo>(models->mac, settings.control, LineQueue::Add, &commands);
  MacDma dma(models->mac);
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
  FlushTerminal(terminal);
  StopTickTimer();
  std::fprintf(stderr, "zm740-board: %u frames arrived, %u lost to a full receive FIFO\n", models->mac.FramesArrived(),
               models->mac.FramesLost());
  return 0;
}

}  // namespace sim
