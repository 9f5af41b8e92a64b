/* What the layer learns from IPv4 traffic for the library: echo requests
 * (answered only when pinging is enabled), destination-unreachable reports,
 * and sends whose next hop has no hardware address yet. */
#include "ZM740NetifHooks.h"
#include "ZM740NetifOutput.h"
#include "ZM740NetifSockCalls.h"

#include "lwip/etharp.h"
#include "lwip/inet_chksum.h"
#include "lwip/ip4.h"
#include "lwip/prot/icmp.h"
#include "lwip/prot/ip.h"
#include "lwip/prot/ip4.h"
#include "lwip/prot/tcp.h"

#include <string.h>

namespace {

constexpr u16_t kIcmpHeaderBytes = 8;

UINT32 Word(const u8_t *bytes)
{
  UINT32 word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

UINT32 Port(const u8_t *bytes)
{
  return (UINT32(bytes[0]) << 8) | bytes[1];
}

// The report carries: a1 the ICMP code (3 = port unreachable), a2 the
// destination address of the refused datagram as its 4 bytes lie in memory
// (network order), a3 its destination port and a4 its source port (our local
// port); the ports are 0 unless the datagram was UDP or TCP.
void ReportUnreachable(const u8_t *icmp, u16_t available)
{
  const u8_t *refused = icmp + kIcmpHeaderBytes;
  if (available < kIcmpHeaderBytes + IP_HLEN) return;
  const u16_t refusedHeader = u16_t((refused[0] & 0x0F) * 4);
  const u8_t protocol = refused[9];
  UINT32 destinationPort = 0;
  UINT32 sourcePort = 0;
  if ((protocol == IP_PROTO_UDP || protocol == IP_PROTO_TCP) && refusedHeader >= IP_HLEN &&
      available >= kIcmpHeaderBytes + refusedHeader + 4) {
    sourcePort = Port(refused + refusedHeader);
    destinationPort = Port(refused + refusedHeader + 2);
  }
  LwipUnreachPort(icmp[1], Word(refused + 16), destinationPort, sourcePort);
}

// The hook runs before lwIP has checked anything but the version, so a report
// is made only of what lwIP itself would take in: a whole datagram (no
// fragment) within the frame, its header checksum and the ICMP checksum holding.
bool WholeAndIntact(const u8_t *ip, u16_t header, u16_t total, u16_t available)
{
  const u16_t fragment = u16_t((ip[6] << 8) | ip[7]) & (IP_MF | IP_OFFMASK);
  return total >= header + kIcmpHeaderBytes && total <= available && fragment == 0 && inet_chksum(ip, header) == 0 &&
         inet_chksum(ip + header, u16_t(total - header)) == 0;
}

// The address whose hardware address a packet to `destination` needs: null
// when it needs none (broadcast, multicast).
const ip4_addr_t *NextHop(struct netif *netif, const ip4_addr_t *destination)
{
  if (ip4_addr_isbroadcast(destination, netif) || ip4_addr_ismulticast(destination)) return nullptr;
  return ip4_addr_netcmp(destination, netif_ip4_addr(netif), netif_ip4_netmask(netif)) ? destination
                                                                                       : netif_ip4_gw(netif);
}

bool Resolved(struct netif *netif, const ip4_addr_t *nextHop)
{
  struct eth_addr *hardware;
  const ip4_addr_t *entry;
  return nextHop == nullptr || etharp_find_addr(netif, nextHop, &hardware, &entry) >= 0;
}

bool DropUnresolved;

// lwIP's ARP queue keeps a packet by reference until the next hop answers,
// and a zero-copy TCP segment refers to the application's buffer, which the
// application may reuse once the segment is acknowledged: the queue gets a copy.
err_t OutputCopied(struct netif *netif, struct pbuf *p, const ip4_addr_t *ipaddr)
{
  struct pbuf *copy = pbuf_clone(PBUF_LINK, PBUF_RAM, p);
  if (copy == nullptr) return ERR_MEM;
  const err_t result = etharp_output(netif, copy, ipaddr);
  pbuf_free(copy);
  return result;
}

// A SYN-ACK: the answer to a SYN, which anyone on the LAN may send from any address.
bool IsSynAck(const struct pbuf *p)
{
  const u8_t *ip = static_cast<const u8_t *>(p->payload);
  const u16_t header = u16_t((ip[0] & 0x0F) * 4);
  if (ip[9] != IP_PROTO_TCP || p->len < header + TCP_HLEN) return false;
  return (ip[header + 13] & (TCP_SYN | TCP_ACK)) == (TCP_SYN | TCP_ACK);
}

}  // namespace

extern "C" int ZM740NetifIpInput(struct pbuf *p, struct netif *inp)
{
  const u8_t *ip = static_cast<const u8_t *>(p->payload);
  if (p->len < IP_HLEN || ip[9] != IP_PROTO_ICMP) return 0;
  const u16_t header = u16_t((ip[0] & 0x0F) * 4);
  if (header < IP_HLEN || p->len < header + kIcmpHeaderBytes) return 0;
  if (Word(ip + 16) != ip4_addr_get_u32(netif_ip4_addr(inp))) return 0;
  const u8_t *icmp = ip + header;
  if (icmp[0] == ICMP_ECHO && QueryPingEnable() == 0) {
    pbuf_free(p);
    return 1;
  }
  const u16_t total = u16_t((ip[2] << 8) | ip[3]);
  if (icmp[0] == ICMP_DUR && WholeAndIntact(ip, header, total, p->len)) ReportUnreachable(icmp, u16_t(total - header));
  return 0;
}

extern "C" struct netif *ZM740NetifRouteFrom(const struct ip4_addr *src)
{
  // Several interfaces may share a subnet (a host test wires two together):
  // traffic leaves by the interface that owns its source address.
  struct netif *netif;
  if (ip4_addr_isany(src)) return nullptr;
  NETIF_FOREACH(netif)
  {
    if (netif_is_up(netif) && ip4_addr_cmp(src, netif_ip4_addr(netif))) return netif;
  }
  return nullptr;
}

extern "C" void ZM740NetifDropUnresolved(UINT8 on)
{
  DropUnresolved = on != 0;
}

err_t ZM740NetifOutput(struct netif *netif, struct pbuf *p, const ip4_addr_t *ipaddr)
{
  const ip4_addr_t *nextHop = NextHop(netif, ipaddr);
  if (Resolved(netif, nextHop)) return etharp_output(netif, p, ipaddr);
  if (DropUnresolved) {
    LwipArpCheck();
    etharp_request(netif, nextHop);  // resolved for the application's next try
    return ERR_RTE;
  }
  if (IsSynAck(p)) {
    // Queued, it would take an ARP entry, and a spoofed SYN flood would push
    // every real peer's entry out of the table. A request is all that goes:
    // a real peer answers it, and its SYN-ACK follows with lwIP's next try
    // (at once when the peer sends its SYN again).
    etharp_request(netif, nextHop);
    return ERR_RTE;
  }
  const u8_t protocol = static_cast<const u8_t *>(p->payload)[9];
  return protocol == IP_PROTO_TCP ? OutputCopied(netif, p, ipaddr) : etharp_output(netif, p, ipaddr);
}
