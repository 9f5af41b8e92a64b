#include "NetFixture.h"

#include "lwip/etharp.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/ethernet.h"
#include "lwip/prot/ip.h"
#include "lwip/stats.h"
#include "netif/ethernet.h"

#include <cstring>
#include <memory>
#include <sstream>

namespace {

const std::uint8_t kGateway[4] = {192, 168, 1, 1};
const std::uint8_t kMask[4] = {255, 255, 255, 0};
const std::uint8_t kPeerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x20};

Frame Collected;
struct tcp_pcb *PeerListener;
struct tcp_pcb *PeerAccepted;
std::vector<std::unique_ptr<PeerConnection>> PeerConnections;
bool PeerClosesAfterTheDevice;

const std::uint8_t *MacReceive(std::uint32_t *length)
{
  Wire &wire = TheWire();
  if (wire.toDevice.empty()) return nullptr;
  Collected = wire.toDevice.front();
  *length = static_cast<std::uint32_t>(Collected.size());
  return Collected.data();
}

void MacRelease()
{
  TheWire().toDevice.pop_front();
}

void MacTransmit(const struct pbuf *p)
{
  Frame frame(p->tot_len);
  pbuf_copy_partial(p, frame.data(), p->tot_len, 0);
  TheWire().toPeer.push_back(frame);
  TheWire().sentByDevice.push_back(frame);
}

const ZM740MacPort WirePort = {nullptr, MacReceive, MacRelease, MacTransmit};

err_t PeerLinkOutput(struct netif *, struct pbuf *p)
{
  Frame frame(p->tot_len);
  pbuf_copy_partial(p, frame.data(), p->tot_len, 0);
  TheWire().toDevice.push_back(frame);
  return ERR_OK;
}

err_t PeerInit(struct netif *netif)
{
  netif->name[0] = 'p';
  netif->name[1] = 'r';
  netif->output = etharp_output;
  netif->linkoutput = PeerLinkOutput;
  netif->mtu = 1500;
  netif->hwaddr_len = 6;
  std::memcpy(netif->hwaddr, kPeerMac, 6);
  netif->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_ETHERNET | NETIF_FLAG_LINK_UP;
  return ERR_OK;
}

// The peer keeps what arrives and closes when a test says so, or after the
// device's end when its server was asked to.
err_t PeerReceive(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t)
{
  PeerConnection *conn = static_cast<PeerConnection *>(arg);
  if (p == nullptr) {
    if (!PeerClosesAfterTheDevice) return ERR_OK;
    tcp_arg(pcb, nullptr);
    tcp_err(pcb, nullptr);
    tcp_recv(pcb, nullptr);
    conn->pcb = nullptr;
    if (PeerAccepted == pcb) PeerAccepted = nullptr;
    tcp_close(pcb);
    return ERR_OK;
  }
  for (const struct pbuf *piece = p; piece != nullptr; piece = piece->next) {
    const std::uint8_t *bytes = static_cast<const std::uint8_t *>(piece->payload);
    conn->got.insert(conn->got.end(), bytes, bytes + piece->len);
  }
  if (conn->reads) tcp_recved(pcb, p->tot_len);
  pbuf_free(p);
  return ERR_OK;
}

void PeerConnectionGone(void *arg, err_t)
{
  PeerConnection *conn = static_cast<PeerConnection *>(arg);
  if (PeerAccepted == conn->pcb) PeerAccepted = nullptr;
  conn->pcb = nullptr;
  conn->reset = true;
}

err_t PeerAccept(void *, struct tcp_pcb *pcb, err_t err)
{
  if (pcb == nullptr || err != ERR_OK) return ERR_VAL;
  PeerConnections.push_back(std::make_unique<PeerConnection>());
  PeerConnection *conn = PeerConnections.back().get();
  conn->pcb = pcb;
  PeerAccepted = pcb;
  tcp_arg(pcb, conn);
  tcp_recv(pcb, PeerReceive);
  tcp_err(pcb, PeerConnectionGone);
  return ERR_OK;
}

void AbortAll(struct tcp_pcb *list)
{
  while (list != nullptr) {
    struct tcp_pcb *next = list->next;
    tcp_abort(list);
    list = next;
  }
}

bool IsAddress(const ip_addr_t &address, const std::uint8_t *bytes)
{
  ip_addr_t other;
  ZM740IpFromBytes(&other, bytes);
  return ip_addr_cmp(&address, &other);
}

const char *Side(const ip_addr_t &local)
{
  if (IsAddress(local, kDeviceIp)) return "device";
  if (IsAddress(local, kPeerIp)) return "peer";
  return "any address";
}

std::size_t Segments(const struct tcp_seg *seg)
{
  std::size_t count = 0;
  for (; seg != nullptr; seg = seg->next) ++count;
  return count;
}

void DescribeTcp(std::ostream &out, const struct tcp_pcb *pcb)
{
  out << "  " << Side(pcb->local_ip) << " TCP :" << pcb->local_port;
  if (pcb->state != LISTEN && pcb->state != CLOSED) {
    out << " -> " << ipaddr_ntoa(&pcb->remote_ip) << ":" << pcb->remote_port;
  }
  out << " " << tcp_debug_state_str(pcb->state);
  if (pcb->state != LISTEN) {
    if (pcb->unsent != nullptr) out << ", " << Segments(pcb->unsent) << " unsent";
    if (pcb->unacked != nullptr) out << ", " << Segments(pcb->unacked) << " unacked";
    if (pcb->refused_data != nullptr) out << ", " << pcb->refused_data->tot_len << " bytes held";
  }
  out << "\n";
}

// Collected before any is ended: ending a block unlinks it from its list.
std::vector<struct tcp_pcb *> PeerBlocks(struct tcp_pcb *list)
{
  std::vector<struct tcp_pcb *> blocks;
  for (; list != nullptr; list = list->next) {
    if (IsAddress(list->local_ip, kPeerIp)) blocks.push_back(list);
  }
  return blocks;
}

}  // namespace

Wire &TheWire()
{
  static Wire wire;
  return wire;
}

struct netif &PeerNetif()
{
  static struct netif peer;
  return peer;
}

// The device's MAC is the double: no chip driver is linked here.
extern "C" const ZM740MacPort *ZM740NetifDefaultPort(void)
{
  return &WirePort;
}

// The MAC driver's interrupt routine, as the double has it: a PHY report only.
extern "C" void ethctl_isr(UINT32)
{
  if (TheWire().phyReport != 0) ZM740EtherNetIsr(TheWire().phyReport);
  TheWire().phyReport = 0;
}

bool PoolUse::operator==(const PoolUse &other) const
{
  return tcpPcbs == other.tcpPcbs && listenPcbs == other.listenPcbs && udpPcbs == other.udpPcbs &&
         rawPcbs == other.rawPcbs && segments == other.segments && pbufs == other.pbufs &&
         poolPbufs == other.poolPbufs && heapBytes == other.heapBytes;
}

PoolUse PoolsInUse()
{
  const auto used = [](memp_t pool) { return std::uint32_t(lwip_stats.memp[pool]->used); };
  // With pools from the heap (sanitizer builds) the heap also holds lwIP's
  // timers, whose number changes as they fire: only the pools tell then.
  const std::uint32_t heap = MEMP_MEM_MALLOC ? 0 : std::uint32_t(lwip_stats.mem.used);
  return {used(MEMP_TCP_PCB), used(MEMP_TCP_PCB_LISTEN), used(MEMP_UDP_PCB),   used(MEMP_RAW_PCB),
          used(MEMP_TCP_SEG), used(MEMP_PBUF),           used(MEMP_PBUF_POOL), heap};
}

std::ostream &operator<<(std::ostream &out, const PoolUse &use)
{
  return out << "{tcp_pcb " << use.tcpPcbs << ", listen " << use.listenPcbs << ", udp_pcb " << use.udpPcbs
             << ", raw_pcb " << use.rawPcbs << ", tcp_seg " << use.segments << ", pbuf " << use.pbufs << ", pbuf_pool "
             << use.poolPbufs << ", heap " << use.heapBytes << "}";
}

std::string BlocksLeft()
{
  static const char *const kProtocols[] = {"raw", "?", "UDP", "TCP"};
  std::ostringstream out;
  for (std::uint8_t index = 0; index < SocketNum; ++index) {
    const ZM740SocketRecord &slot = SocketInf[index];
    if (slot.State != SOCK_OPEN) continue;
    out << "  slot " << int(index) << " open: " << (slot.Protocol <= PROTO_TCP ? kProtocols[slot.Protocol] : "?")
        << ", local port " << slot.LocalPort << "\n";
  }
  for (struct tcp_pcb *list : {tcp_active_pcbs, tcp_tw_pcbs, tcp_bound_pcbs, tcp_listen_pcbs.pcbs}) {
    for (const struct tcp_pcb *pcb = list; pcb != nullptr; pcb = pcb->next) DescribeTcp(out, pcb);
  }
  for (const struct udp_pcb *pcb = udp_pcbs; pcb != nullptr; pcb = pcb->next) {
    out << "  " << Side(pcb->local_ip) << " UDP :" << pcb->local_port << "\n";
  }
  return out.str();
}

void NetFixture::Start(std::uint32_t config, std::uint32_t cfgFlags)
{
  LibraryFixture::Start(config, cfgFlags);
  if (PeerNetif().input == nullptr) {
    ip4_addr_t address, mask, gateway;
    ZM740IpFromBytes(&address, kPeerIp);
    ZM740IpFromBytes(&mask, kMask);
    ZM740IpFromBytes(&gateway, kGateway);
    netif_add(&PeerNetif(), &address, &mask, &gateway, nullptr, PeerInit, ethernet_input);
    netif_set_up(&PeerNetif());
    netif_set_link_up(&PeerNetif());
  }
  netif_set_default(&ZM740NetIf);
  if (!poolsNoted_) poolsAtStart_ = PoolsInUse();
  poolsNoted_ = true;
}

void NetFixture::TearDown()
{
  // Counted as the test left them: nothing is ended or settled first. Not
  // counted: lwIP's timers (a pool of their own, always armed), the ARP table
  // (fixed entries; a packet one holds until the answer stays in the pools
  // counted here) and frames still on the wire (copies outside lwIP, dropped
  // with the wire below).
  if (poolsNoted_) {
    const PoolUse now = PoolsInUse();
    EXPECT_TRUE(now == poolsAtStart_) << "left in use at the end of the test: " << now << ", at the start "
                                      << poolsAtStart_ << "\n"
                                      << BlocksLeft();
  }
  // Whatever is left goes, so that the next test starts from nothing.
  for (std::uint8_t index = 0; index < SocketNum; ++index) {
    if (SocketInf[index].State == SOCK_OPEN) ZM740NET_SocketClose(index, 2);
  }
  AbortAll(tcp_active_pcbs);
  AbortAll(tcp_tw_pcbs);
  while (tcp_listen_pcbs.pcbs != nullptr) tcp_close(tcp_listen_pcbs.pcbs);
  while (tcp_bound_pcbs != nullptr) tcp_close(tcp_bound_pcbs);
  while (udp_pcbs != nullptr) udp_remove(udp_pcbs);
  PeerListener = nullptr;
  PeerAccepted = nullptr;
  PeerConnections.clear();
  etharp_cleanup_netif(&PeerNetif());
  etharp_cleanup_netif(&ZM740NetIf);
  low_level_init(&ZM740NetIf);  // drops frames the interface still queues
  TheWire() = Wire();
  if (poolsNoted_) {
    const PoolUse swept = PoolsInUse();
    EXPECT_TRUE(swept == poolsAtStart_) << "still in use with every block ended (held by none of them): " << swept
                                        << ", at the start " << poolsAtStart_;
  }
  poolsNoted_ = false;
}

void NetFixture::EndEverything()
{
  for (std::uint8_t index = 0; index < SocketNum; ++index) {
    if (SocketInf[index].State != SOCK_OPEN) continue;
    EXPECT_EQ(ZM740NET_SocketClose(index, 1), NET_OK) << "slot " << int(index);
  }
  Pump();
  EndPeer();
}

void NetFixture::EndPeer()
{
  for (struct tcp_pcb *list : {tcp_active_pcbs, tcp_tw_pcbs}) {
    for (struct tcp_pcb *pcb : PeerBlocks(list)) tcp_abandon(pcb, 0);
  }
  for (struct tcp_pcb *list : {tcp_bound_pcbs, tcp_listen_pcbs.pcbs}) {
    for (struct tcp_pcb *pcb : PeerBlocks(list)) tcp_close(pcb);
  }
  std::vector<struct udp_pcb *> udp;
  for (struct udp_pcb *pcb = udp_pcbs; pcb != nullptr; pcb = pcb->next) {
    if (IsAddress(pcb->local_ip, kPeerIp)) udp.push_back(pcb);
  }
  for (struct udp_pcb *pcb : udp) udp_remove(pcb);
  PeerListener = nullptr;
  PeerAccepted = nullptr;
  PeerConnections.clear();
}

void NetFixture::CheckReceiveWindows()
{
  for (std::uint8_t index = 0; index < SocketNum; ++index) {
    const ZM740SocketRecord &slot = SocketInf[index];
    if (slot.State != SOCK_OPEN || slot.Protocol != PROTO_TCP || slot.ConnPcb == nullptr) continue;
    const struct tcp_pcb *pcb = static_cast<const struct tcp_pcb *>(slot.ConnPcb);
    EXPECT_LE(slot.RingCount, slot.RingSize) << "slot " << int(index);
    if (pcb->state < ESTABLISHED || pcb->state == TIME_WAIT) continue;
    EXPECT_TRUE(TCP_SEQ_LEQ(pcb->rcv_ann_right_edge, pcb->rcv_nxt + pcb->rcv_wnd))
        << "slot " << int(index) << ": announced up to " << pcb->rcv_ann_right_edge << ", takes up to "
        << pcb->rcv_nxt + pcb->rcv_wnd;
  }
}

void NetFixture::Pump()
{
  Wire &wire = TheWire();
  for (int round = 0; round < 100; ++round) {
    ZM740NET_MainTask();
    CheckReceiveWindows();
    if (wire.toPeer.empty() && wire.toDevice.empty()) return;
    while (!wire.toPeer.empty()) {
      const Frame frame = wire.toPeer.front();
      wire.toPeer.pop_front();
      struct pbuf *p = pbuf_alloc(PBUF_RAW, static_cast<u16_t>(frame.size()), PBUF_POOL);
      ASSERT_NE(p, nullptr);
      pbuf_take(p, frame.data(), static_cast<u16_t>(frame.size()));
      if (PeerNetif().input(p, &PeerNetif()) != ERR_OK) pbuf_free(p);
    }
  }
  FAIL() << "traffic did not settle";
}

void NetFixture::Elapse(std::uint32_t ms)
{
  for (std::uint32_t passed = 0; passed < ms; passed += 50) {
    ZM740NET_TimeIsr(50);
    Pump();
  }
}

std::uint8_t NetFixture::Create(ZM740SocketRecord tmpl)
{
  std::uint8_t id = 0xFF;
  EXPECT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_OK);
  return id;
}

void NetFixture::PeerListen(std::uint16_t port, bool closesAfterTheDevice)
{
  struct tcp_pcb *pcb = tcp_new();
  ip_addr_t address;
  ZM740IpFromBytes(&address, kPeerIp);
  ASSERT_EQ(tcp_bind(pcb, &address, port), ERR_OK);
  PeerListener = tcp_listen(pcb);
  ASSERT_NE(PeerListener, nullptr);
  PeerClosesAfterTheDevice = closesAfterTheDevice;
  tcp_accept(PeerListener, PeerAccept);
}

struct tcp_pcb *NetFixture::Accepted() const
{
  return PeerAccepted;
}

PeerConnection &NetFixture::PeerEnd(std::size_t n)
{
  static PeerConnection none;
  return n < PeerConnections.size() ? *PeerConnections[n] : none;
}

void NetFixture::PeerResetsAll()
{
  for (const std::unique_ptr<PeerConnection> &conn : PeerConnections) {
    if (conn->pcb == nullptr) continue;
    tcp_arg(conn->pcb, nullptr);
    tcp_err(conn->pcb, nullptr);
    tcp_abort(conn->pcb);
    conn->pcb = nullptr;
  }
  if (PeerListener != nullptr) tcp_close(PeerListener);
  PeerListener = nullptr;
  PeerAccepted = nullptr;
}

void NetFixture::ConnectToPeer(std::uint8_t index, std::uint16_t port)
{
  ZM740SocketRecord &slot = SocketInf[index];
  struct tcp_pcb *pcb = static_cast<struct tcp_pcb *>(slot.ConnPcb);
  slot.AltPcb = nullptr;
  ip_addr_t peer;
  ZM740IpFromBytes(&peer, kPeerIp);
  tcp_recv(pcb, ZM740SocketTCPReceive);
  ASSERT_EQ(tcp_connect(pcb, &peer, port, nullptr), ERR_OK);
  Pump();
  ASSERT_EQ(pcb->state, ESTABLISHED);
  ASSERT_NE(Accepted(), nullptr);
}

std::size_t NetFixture::TcpSegmentsSentSince(std::size_t from) const
{
  const std::vector<Frame> &sent = TheWire().sentByDevice;
  std::size_t count = 0;
  for (std::size_t i = from; i < sent.size(); ++i) {
    const Frame &frame = sent[i];
    if (frame.size() > SIZEOF_ETH_HDR + 9 && frame[12] == 0x08 && frame[13] == 0x00 &&
        frame[SIZEOF_ETH_HDR + 9] == IP_PROTO_TCP) {
      ++count;
    }
  }
  return count;
}
