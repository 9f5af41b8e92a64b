// zm740-board: the sample firmware on the virtual board, on a TAP segment.
#include "BoardOptions.h"
#include "ControlFifo.h"
#include "SampleCommands.h"
#include "EmulatedBoard.h"
#include "EthernetIrq.h"
#include "MacDma.h"
#include "PcapWriter.h"
#include "TerminalLine.h"
#include "SampleFirmware.h"
#include "TapPort.h"
#include "TickTimer.h"
#include "TrappedModels.h"
#include "ZM740NetifIsn.h"

#include "zm740sock/zm740sock.h"

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <time.h>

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


// The C library's output reaches the chip through fputc, one character each.
ssize_t ThroughFputc(void *, const char *text, size_t length)
{
  for (size_t i = 0; i < length; ++i) fputc(static_cast<unsigned char>(text[i]), stdout);
  return static_cast<ssize_t>(length);
}

// The chip takes an interrupt within microseconds; a host thread may wait
// milliseconds for a core, and the MAC's FIFO overflows meanwhile. So the
// board's threads (which inherit this) take a heavier share of the host where
// it allows: still the ordinary fair scheduler, so boards share the machine
// with each other and with other work rather than starving them.
constexpr int kBoardNice = -10;

void AskForAHeavierShare()
{
  if (setpriority(PRIO_PROCESS, 0, kBoardNice) != 0)
    std::fprintf(stderr, "zm740-board: an ordinary share of the host (%s): on a busy host more frames are lost\n",
                 std::strerror(errno));
}

// Between passes while the pools settle at the end.
void PauseAPass()
{
  const struct timespec pass = {0, kSettlePassNs};
  nanosleep(&pass, nullptr);
}

// The control FIFO's firmware lines, queued by its thread for the main loop:
// the library is never called from another thread.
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
bool RunCommands(LineQueue &queue)
{
  std::string line;
  while (queue.Take(line)) {
    SampleCommand command;
    if (SampleCommandParse(line.c_str(), &command) == SAMPLE_COMMAND_STOP) return false;
    SampleCommandRun(&command);
  }
  return true;
}

}  // namespace

int main(int argc, char **argv)
{
  board::BoardOptions options;
  const std::string problem = board::ParseBoardOptions(argc, argv, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "zm740-board: %s\n%s", problem.c_str(), board::kBoardUsage);
    return 2;
  }
  if (!options.recordHex.empty()) return emu::SaveConfigRecordHex(options.config, options.recordHex);
  AskForAHeavierShare();
  if (!options.image.empty())
    return emu::RunEmulatedBoard({options.image, options.tap, options.pcap, options.control, options.wire,
                                  options.writeConfig, options.config, options.writeServices, options.services});
  sim::DeviceModels *models = sim::StartTrappedModels();
  if (models == nullptr) {
    std::fprintf(stderr, "zm740-board: cannot map the chip's addresses in this process\n");
    return 1;
  }
  static sim::TerminalLine terminal;
  models->uart.SetSink(sim::ToTerminal, &terminal);
  cookie_io_functions_t uart = {nullptr, ThroughFputc, nullptr, nullptr};
  FILE *console = fopencookie(nullptr, "w", uart);
  setvbuf(console, nullptr, _IONBF, 0);
  stdout = console;

  std::unique_ptr<sim::PcapWriter> capture;
  if (!options.pcap.empty()) {
    capture = std::make_unique<sim::PcapWriter>(options.pcap);
    if (!capture->error().empty()) {
      std::fprintf(stderr, "zm740-board: %s\n", capture->error().c_str());
      return 1;
    }
  }
  sim::TapPort tap(models->mac, options.tap, options.wire, capture.get());
  if (!tap.error().empty()) {
    std::fprintf(stderr, "zm740-board: %s\n", tap.error().c_str());
    return 1;
  }
  static LineQueue commands;
  std::unique_ptr<sim::ControlFifo> control;
  if (!options.control.empty())
    control = std::make_unique<sim::ControlFifo>(models->mac, options.control, LineQueue::Add, &commands);
  sim::MacDma dma(models->mac);
  sim::ConnectEthernetIrq(models->mac, ZM740NET_ETHIsr);
  sim::StartTickTimer(ZM740NET_TimeIsr, kTickMs);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);

  // The native board is a device whose record was just made: its secret.
  ZM740NetifSetIsnSecret(options.isnSecret);
  SampleStart(&options.firmware);
  SamplePoolsNoteStart();
  const struct timespec pause = {0, kIdlePauseNs};
  while (!Stop) {
    const bool workLeft = SamplePass() != 0;
    if (!RunCommands(commands)) break;
    if (!workLeft && models->mac.FramesWaiting() == 0) nanosleep(&pause, nullptr);
  }
  SampleFinish(PauseAPass);
  sim::FlushTerminal(terminal);
  sim::StopTickTimer();
  std::fprintf(stderr, "zm740-board: %u frames arrived, %u lost to a full receive FIFO\n", models->mac.FramesArrived(),
               models->mac.FramesLost());
  return 0;
}
