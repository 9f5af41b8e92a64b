// The interface layer's frame path over the driver, stepped by hand: frames
// arriving at the MAC, the MAC sending what it was handed, frames taken from
// the port; and the ARP frames a test plays the peer with.
#pragma once

#include "DriverFixture.h"

#include <numeric>

class Layer : public DriverFixture {
 protected:
  void OpenPort(std::uint32_t rxBufSize = kRxBufSize, UINT8 txEntries = 4)
  {
    TxQueueEntries = txEntries;
    ZM740Cfg.RxBufSize = rxBufSize;
    port = ZM740NetifEthctlPort();
    port->open();
  }

  void Arrive(std::size_t length, std::uint32_t statusBits = 0, std::uint8_t first = 0)
  {
    std::vector<std::uint8_t> frame(length);
    std::iota(frame.begin(), frame.end(), first);
    Arrive(frame, statusBits);
  }

  void Arrive(const std::vector<std::uint8_t> &frame, std::uint32_t statusBits = 0)
  {
    models->mac.Receive(frame.data(), frame.size(), statusBits);
    models->mac.Service();
    if (models->mac.LineHigh()) ethctl_isr(0);
  }

  // Lets the MAC send whatever the driver handed it.
  void Drain()
  {
    while (models->mac.Service()) {}
    if (models->mac.LineHigh()) ethctl_isr(0);
  }

  std::vector<std::uint8_t> Take()
  {
    UINT32 length = 0;
    const UINT8 *frame = port->receive(&length);
    if (frame == nullptr) return {};
    std::vector<std::uint8_t> bytes(frame, frame + length);
    port->release();
    return bytes;
  }

  bool MacOwnsTheReceiveDescriptor() const { return (Word(RxDescriptor(), ETHCTL_DES_STATUS) & RXD_OWN) != 0; }

  void Transmit(const std::vector<std::uint8_t> &frame) { TransmitChain(port, frame); }

  const ZM740MacPort *port = nullptr;
};

// ARP over Ethernet for IPv4, as sent or answered on the wire.
std::vector<std::uint8_t> Arp(std::uint16_t operation, const std::uint8_t *senderMac, const std::uint8_t *senderIp,
                              const std::uint8_t *targetMac, const std::uint8_t *targetIp);
// A frame without whatever padding it got on the way.
std::vector<std::uint8_t> Head(const std::vector<std::uint8_t> &frame, std::size_t length);
