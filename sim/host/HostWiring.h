// The device models wired to the host, the same for both runners: UART1's
// output on standard output a line at a time, the MAC on a TAP device through
// the wire's faults (every frame captured when asked), the MAC's DMA engine
// in a thread of its own, and the control FIFO: link commands to the PHY,
// every other line to the runner's sink.
#pragma once

#include "ControlFifo.h"
#include "DeviceModels.h"
#include "HostSettings.h"
#include "MacDma.h"
#include "PcapWriter.h"
#include "TapPort.h"
#include "TerminalLine.h"

#include <memory>
#include <string>

namespace sim {

class HostWiring {
 public:
  // `lines` takes the control FIFO's firmware lines, on the FIFO's thread.
  HostWiring(DeviceModels &models, const HostSettings &settings, ControlFifo::LineSink lines, void *context);
  // UART1's output is dropped from here on.
  ~HostWiring();
  HostWiring(const HostWiring &) = delete;
  HostWiring &operator=(const HostWiring &) = delete;

  // Empty when everything is wired; else why not.
  const std::string &error() const { return error_; }
  // Whether a control FIFO was given.
  bool HasControl() const { return control_ != nullptr; }
  // Writes what UART1's last line holds so far.
  void FlushTerminal();
  // The MAC's frames from the wire, and those its full receive FIFO lost, on standard error.
  void ReportFrames() const;

 private:
  DeviceModels &models_;
  TerminalLine terminal_ = {};
  std::unique_ptr<PcapWriter> capture_;
  std::unique_ptr<TapPort> tap_;
  std::unique_ptr<MacDma> dma_;
  std::unique_ptr<ControlFifo> control_;
  std::string error_;
};

}  // namespace sim
