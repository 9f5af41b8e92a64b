#include "HostWiring.h"

#include <cstdio>

namespace sim {

HostWiring::HostWiring(DeviceModels &models, const HostSettings &settings, ControlFifo::LineSink lines, void *context)
    : models_(models)
{
  models_.uart.SetSink(ToTerminal, &terminal_);
  if (!settings.pcap.empty()) {
    capture_ = std::make_unique<PcapWriter>(settings.pcap);
    if (!capture_->error().empty()) {
      error_ = capture_->error();
      return;
    }
  }
  tap_ = std::make_unique<TapPort>(models_.mac, settings.tap, settings.wire, capture_.get());
  if (!tap_->error().empty()) {
    error_ = tap_->error();
    return;
  }
  dma_ = std::make_unique<MacDma>(models_.mac);
  if (!settings.control.empty())
    control_ = std::make_unique<ControlFifo>(models_.mac, models_.uart, settings.control, lines, context);
}

// The FIFO, the DMA and the TAP then end in the reverse order of their start.
HostWiring::~HostWiring()
{
  models_.uart.SetSink(nullptr, nullptr);
}

void HostWiring::FlushTerminal()
{
  sim::FlushTerminal(terminal_);
}

void HostWiring::ReportFrames() const
{
  std::fprintf(stderr, "zm740-board: %u frames arrived, %u lost to a full receive FIFO\n", models_.mac.FramesArrived(),
               models_.mac.FramesLost());
}

}  // namespace sim
