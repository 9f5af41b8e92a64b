// zm740-board: the sample firmware on the virtual board, on a TAP segment.
#include "Board.h"
#include "BoardOptions.h"
#include "EthernetIrq.h"
#include "MacDma.h"
#include "PhyControl.h"
#include "SampleFirmware.h"
#include "TapPort.h"
#include "TickTimer.h"

#include "Debug.h"
#include "zm740sock/zm740sock.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <time.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kTickMs = 5;
constexpr long kPassPauseNs = 500000;

std::atomic<bool> Stop{false};

void OnStop(int)
{
  Stop = true;
}

void ToTerminal(std::uint8_t byte, void *)
{
  [[maybe_unused]] ssize_t n = write(1, &byte, 1);
}

// The C library's output reaches the chip through fputc, one character each.
ssize_t ThroughFputc(void *, const char *text, size_t length)
{
  for (size_t i = 0; i < length; ++i) fputc(static_cast<unsigned char>(text[i]), stdout);
  return static_cast<ssize_t>(length);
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
  sim::Board *chip = sim::StartBoard();
  if (chip == nullptr) {
    std::fprintf(stderr, "zm740-board: cannot map the chip's addresses in this process\n");
    return 1;
  }
  chip->uart.SetSink(ToTerminal, nullptr);
  cookie_io_functions_t uart = {nullptr, ThroughFputc, nullptr, nullptr};
  FILE *console = fopencookie(nullptr, "w", uart);
  setvbuf(console, nullptr, _IONBF, 0);
  stdout = console;

  sim::TapPort tap(chip->mac, options.tap);
  if (!tap.error().empty()) {
    std::fprintf(stderr, "zm740-board: %s\n", tap.error().c_str());
    return 1;
  }
  std::unique_ptr<board::PhyControl> phy;
  if (!options.phyControl.empty()) phy = std::make_unique<board::PhyControl>(chip->mac, options.phyControl);
  sim::MacDma dma(chip->mac);
  sim::ConnectEthernetIrq(chip->mac, ZM740NET_ETHIsr);
  sim::StartTickTimer(ZM740NET_TimeIsr, kTickMs);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);

  board::FirmwareStart(options);
  const struct timespec pause = {0, kPassPauseNs};
  while (!Stop) {
    board::FirmwarePass();
    nanosleep(&pause, nullptr);
  }
  sim::StopTickTimer();
  std::fprintf(stderr, "zm740-board: %u frames arrived, %u lost to a full receive FIFO\n", chip->mac.FramesArrived(),
               chip->mac.FramesLost());
  return 0;
}
