// TCP segments a test writes itself, as a hostile peer on the LAN would:
// any source, flags, sequence and acknowledgement numbers, checksums right.
#pragma once

#include "NetFixture.h"

#include <cstdint>
#include <string>

struct ForgedSegment {
  const std::uint8_t *from;  // source address, 4 bytes
  std::uint16_t fromPort;
  std::uint16_t toPort;  // the device's port; the device's address is the destination
  std::uint8_t flags;  // TCP_FIN, TCP_SYN, TCP_RST, TCP_PSH, TCP_ACK
  std::uint32_t seq;
  std::uint32_t ack;
  std::string payload;
  std::string options;  // TCP options, a multiple of 4 bytes
};

// Puts the segment on the wire to the device.
void SendToDevice(const ForgedSegment &segment);

// A segment from the peer of the device's connection `pcb`, in its window:
// seq the device's rcv_nxt, ack its snd_nxt.
ForgedSegment FromPeerOf(const struct tcp_pcb *pcb, std::uint8_t flags, const std::string &payload = {});

// Runs the device's main task while the peer hears nothing: what the device
// sends is recorded on the wire and dropped.
void RunDeviceAlone(int passes = 3);
