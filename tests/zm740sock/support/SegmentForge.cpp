#include "SegmentForge.h"

#include "lwip/prot/ethernet.h"
#include "lwip/prot/ip.h"

#include <cstring>

namespace {

constexpr std::size_t kIpHeader = 20;
constexpr std::size_t kTcpHeader = 20;
constexpr std::uint16_t kWindow = 5840;

void Put16(std::uint8_t *at, std::uint32_t value)
{
  at[0] = std::uint8_t(value >> 8);
  at[1] = std::uint8_t(value);
}

void Put32(std::uint8_t *at, std::uint32_t value)
{
  Put16(at, value >> 16);
  Put16(at + 2, value);
}

std::uint32_t Sum(const std::uint8_t *data, std::size_t length, std::uint32_t sum = 0)
{
  for (std::size_t i = 0; i + 1 < length; i += 2) sum += std::uint32_t(data[i] << 8 | data[i + 1]);
  if (length % 2 != 0) sum += std::uint32_t(data[length - 1] << 8);
  return sum;
}

std::uint16_t Fold(std::uint32_t sum)
{
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return std::uint16_t(~sum);
}

}  // namespace

void SendToDevice(const ForgedSegment &segment)
{
  const std::size_t tcpHeader = kTcpHeader + segment.options.size();
  const std::size_t tcpLength = tcpHeader + segment.payload.size();
  Frame frame(SIZEOF_ETH_HDR + kIpHeader + tcpLength, 0);
  std::uint8_t *eth = frame.data();
  std::memcpy(eth, ZM740NetIf.hwaddr, 6);
  std::memcpy(eth + 6, PeerNetif().hwaddr, 6);
  Put16(eth + 12, ETHTYPE_IP);

  std::uint8_t *ip = eth + SIZEOF_ETH_HDR;
  ip[0] = 0x45;
  Put16(ip + 2, std::uint32_t(kIpHeader + tcpLength));
  ip[8] = 64;
  ip[9] = IP_PROTO_TCP;
  std::memcpy(ip + 12, segment.from, 4);
  std::memcpy(ip + 16, ZM740Inf.LocalAddr, 4);
  Put16(ip + 10, Fold(Sum(ip, kIpHeader)));

  std::uint8_t *tcp = ip + kIpHeader;
  Put16(tcp, segment.fromPort);
  Put16(tcp + 2, segment.toPort);
  Put32(tcp + 4, segment.seq);
  Put32(tcp + 8, segment.ack);
  tcp[12] = std::uint8_t((tcpHeader / 4) << 4);
  tcp[13] = segment.flags;
  Put16(tcp + 14, kWindow);
  std::memcpy(tcp + kTcpHeader, segment.options.data(), segment.options.size());
  std::memcpy(tcp + tcpHeader, segment.payload.data(), segment.payload.size());
  std::uint8_t pseudo[12] = {};
  std::memcpy(pseudo, ip + 12, 8);
  pseudo[9] = IP_PROTO_TCP;
  Put16(pseudo + 10, std::uint32_t(tcpLength));
  Put16(tcp + 16, Fold(Sum(tcp, tcpLength, Sum(pseudo, sizeof pseudo))));
  TheWire().toDevice.push_back(frame);
}

ForgedSegment FromPeerOf(const struct tcp_pcb *pcb, std::uint8_t flags, const std::string &payload)
{
  static std::uint8_t remote[4];
  std::memcpy(remote, &pcb->remote_ip, 4);
  return {remote, pcb->remote_port, pcb->local_port, flags, pcb->rcv_nxt, pcb->snd_nxt, payload, {}};
}

void RunDeviceAlone(int passes)
{
  for (int pass = 0; pass < passes; ++pass) {
    ZM740NET_MainTask();
    TheWire().toPeer.clear();
  }
}
