// Frames from anyone on the LAN into the firmware's network stack: lwIP, the
// interface layer's hooks and the socket library's receive rings, with a UDP
// socket in each copy mode, a raw socket, a bound TCP socket, a TCP
// connection the device opened and one it accepted on a listening socket.
// Nothing may read or write outside its memory, every ring must stay
// consistent, no connection may have announced more than its window still
// covers, and every run must give back all of lwIP's blocks and buffers.
//
// Input: one byte (bit 0 picks the rings' block copy mode; bit 1 gives a
// ring to each connection accepted during the run), then records of
// [flags][word, 2 bytes, big-endian][frame], each frame taken in by one pass
// of the main task, after which the application polls and reads.
// Flags: bits 0-5 a value n, n * n milliseconds let pass first; bit 6 to aim
// a TCP segment at one of the two connections; bit 7 to set the frame's IPv4
// checksums right, so that mutations reach past lwIP's checks as a deliberate
// sender's would. Word: bits 0-10 the frame's length (at most 1518); bits
// 11-15 a value r, how much the application reads from each ring afterwards:
// 0 all of it, 31 nothing, 30 nothing but each TCP connection's ring traded
// for its buffer's first quarter (or back to the whole), else r * r bytes.
// An aimed segment's addresses and ports become those of the connection
// picked by bit 0 of its source port (0 the device's client connection, 1 the
// accepted one); its sequence number becomes the next one the device expects
// plus the signed offset in the field's low 16 bits, its acknowledgement the
// device's next sequence number plus the signed offset in that field's low
// 16 bits; its checksums are then set right.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZM740Netif.h"
#include "zm740sock/zm740sock.h"

#include "lwip/memp.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/stats.h"

namespace {

constexpr size_t kRecordHead = 3;
constexpr uint8_t kSealChecksums = 0x80;
constexpr uint8_t kAim = 0x40;
constexpr uint8_t kElapse = 0x3F;
constexpr uint16_t kLengthBits = 0x7FF;
constexpr unsigned kReadShift = 11;
constexpr unsigned kReadAll = 0;
constexpr unsigned kReadNothing = 31;
constexpr unsigned kSwapRings = 30;
constexpr uint8_t kRingLateAccepts = 0x02;
constexpr size_t kEthernetHead = 14;
constexpr size_t kIpHead = 20;
constexpr size_t kTcpHead = 20;
constexpr size_t kLongestFrame = 1518;
constexpr UINT8 kDeviceIp[4] = {192, 168, 1, 10};
constexpr UINT8 kGateway[4] = {192, 168, 1, 1};
constexpr UINT8 kMask[4] = {255, 255, 255, 0};
constexpr UINT8 kDeviceMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x10};
constexpr UINT8 kPeerIp[4] = {192, 168, 1, 20};
constexpr UINT8 kPeerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x20};
// Eight slots, ping answered.
constexpr UINT32 kConfig = 8 | (1u << 13);
constexpr UINT8 kSlots = 8;

// The two connections: the device's client one (its SYN answered by the
// peer's port 8000) and the one its listener on 7002 accepted from 8001. The
// peer's sequence numbers start just before they wrap, and just before they
// cross half the sequence space.
constexpr UINT8 kClientSlot = 4;
constexpr UINT8 kListenSlot = 5;
constexpr UINT16 kClientPort = 7001;
constexpr UINT16 kListenPort = 7002;
constexpr UINT16 kPeerServerPort = 8000;
constexpr UINT16 kPeerClientPort = 8001;
constexpr UINT32 kPeerIssOnClient = 0xFFFFFF80;
constexpr UINT32 kPeerIssOnAccepted = 0x7FFFFFC0;
constexpr UINT16 kPeerWindow = 8192;

constexpr uint8_t kFin = 0x01;
constexpr uint8_t kSyn = 0x02;
constexpr uint8_t kAck = 0x10;

[[noreturn]] void Fail(const char *what)
{
  std::fprintf(stderr, "fuzz_frames: %s\n", what);
  std::abort();
}

void Check(bool condition, const char *what)
{
  if (!condition) Fail(what);
}

// The MAC double: one frame a pass, the one the harness put there; of what
// the device sends, the head of the last frame is kept.
const UINT8 *Waiting;
UINT32 WaitingLength;
UINT8 Sent[kEthernetHead + 60 + 60];
UINT32 SentLength;

const UINT8 *Receive(UINT32 *length)
{
  if (Waiting == nullptr) return nullptr;
  *length = WaitingLength;
  return Waiting;
}

void Release()
{
  Waiting = nullptr;
}

void Transmit(const struct pbuf *frame)
{
  SentLength = pbuf_copy_partial(frame, Sent, static_cast<u16_t>(std::min<size_t>(frame->tot_len, sizeof Sent)), 0);
}

const ZM740MacPort FuzzPort = {nullptr, Receive, Release, Transmit};

uint32_t Sum(const uint8_t *bytes, size_t length, uint32_t sum = 0)
{
  for (size_t i = 0; i + 1 < length; i += 2) sum += uint32_t(bytes[i]) << 8 | bytes[i + 1];
  if (length & 1) sum += uint32_t(bytes[length - 1]) << 8;
  return sum;
}

void Store(uint8_t *field, uint32_t sum)
{
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  const uint16_t folded = static_cast<uint16_t>(~sum);
  field[0] = static_cast<uint8_t>(folded >> 8);
  field[1] = static_cast<uint8_t>(folded);
}

void Put16(uint8_t *at, uint32_t value)
{
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

void Put32(uint8_t *at, uint32_t value)
{
  Put16(at, value >> 16);
  Put16(at + 2, value);
}

uint32_t Get16(const uint8_t *at)
{
  return uint32_t(at[0]) << 8 | at[1];
}

uint32_t Get32(const uint8_t *at)
{
  return Get16(at) << 16 | Get16(at + 2);
}

// The IPv4 header checksum and the ICMP, UDP or TCP checksum, over the bytes
// the frame holds.
void SealChecksums(uint8_t *frame, size_t length)
{
  if (length < kEthernetHead + kIpHead || frame[12] != 0x08 || frame[13] != 0x00) return;
  uint8_t *ip = frame + kEthernetHead;
  const size_t header = size_t(ip[0] & 0x0F) * 4;
  const size_t available = length - kEthernetHead;
  if (header < kIpHead || header > available) return;
  ip[10] = ip[11] = 0;
  Store(ip + 10, Sum(ip, header));
  const size_t total = std::min<size_t>(Get16(ip + 2), available);
  if (total <= header) return;
  uint8_t *payload = ip + header;
  const size_t payloadLength = total - header;
  const size_t field = ip[9] == 1 ? 2 : ip[9] == 17 ? 6 : ip[9] == 6 ? 16 : 0;
  if (field == 0 || payloadLength < field + 2) return;
  payload[field] = payload[field + 1] = 0;
  uint32_t sum = 0;
  if (ip[9] != 1) sum = Sum(ip + 12, 8, ip[9] + uint32_t(payloadLength));  // the pseudo header
  Store(payload + field, Sum(payload, payloadLength, sum));
}

// The TCP header of an IPv4 frame, or null when the frame holds none whole.
template <typename Byte>
Byte *TcpHeader(Byte *frame, size_t length)
{
  if (length < kEthernetHead + kIpHead || frame[12] != 0x08 || frame[13] != 0x00) return nullptr;
  Byte *ip = frame + kEthernetHead;
  const size_t header = size_t(ip[0] & 0x0F) * 4;
  if (ip[9] != 6 || header < kIpHead || kEthernetHead + header + kTcpHead > length) return nullptr;
  return ip + header;
}

UINT8 UdpRing[64];
UINT8 HandedRing[48];
UINT8 RawRing[100];
UINT8 TcpRing[128];
UINT8 ClientRing[160];
UINT8 AcceptedRing[120];
UINT8 LateRings[kSlots][100];

// What an aimed segment is made relative to: the connection's slot and its
// numbers, kept from the last time the slot held it so that segments still
// reach its ports once it has gone.
struct Target {
  UINT8 slot;
  UINT16 devicePort;
  UINT16 peerPort;
  UINT32 rcvNxt;
  UINT32 sndNxt;
};
Target Targets[2];

struct tcp_pcb *Connection(UINT8 slot)
{
  const ZM740SocketRecord &record = SocketInf[slot];
  if (record.State != SOCK_OPEN || record.Protocol != PROTO_TCP || record.ConnPcb == nullptr) return nullptr;
  struct tcp_pcb *pcb = static_cast<struct tcp_pcb *>(record.ConnPcb);
  return pcb->state == LISTEN || pcb->state == CLOSED ? nullptr : pcb;
}

void Aim(uint8_t *frame, size_t length)
{
  uint8_t *tcp = TcpHeader(frame, length);
  if (tcp == nullptr) return;
  Target &target = Targets[tcp[1] & 1];
  const struct tcp_pcb *pcb = Connection(target.slot);
  if (pcb != nullptr && pcb->local_port == target.devicePort && pcb->remote_port == target.peerPort) {
    target.rcvNxt = pcb->rcv_nxt;
    target.sndNxt = pcb->snd_nxt;
  }
  uint8_t *ip = frame + kEthernetHead;
  std::memcpy(ip + 12, kPeerIp, 4);
  std::memcpy(ip + 16, kDeviceIp, 4);
  Put16(tcp, target.peerPort);
  Put16(tcp + 2, target.devicePort);
  Put32(tcp + 4, target.rcvNxt + uint32_t(int32_t(int16_t(Get16(tcp + 6)))));
  Put32(tcp + 8, target.sndNxt + uint32_t(int32_t(int16_t(Get16(tcp + 10)))));
  SealChecksums(frame, length);
}

void Handed(ZM740SocketRecord *sock, UINT32, UINT16, UINT8 *data, UINT32 length)
{
  Check(data == sock->RingStart && length <= 4096, "datagram handed outside the ring");
  Check(length <= sock->RingSize, "datagram handed longer than the ring");
}

UINT8 Open(UINT32 protocol, UINT16 localPort, UINT8 *ring, UINT32 size, ZM740EventHandler handler = nullptr,
           UINT16 remotePort = 9)
{
  ZM740SocketRecord tmpl = {};
  tmpl.Protocol = protocol;
  tmpl.LocalPort = localPort;
  std::memcpy(tmpl.RemoteAddr, kPeerIp, 4);
  tmpl.RemotePort = remotePort;
  tmpl.RingStart = ring;
  tmpl.RingSize = size;
  tmpl.EventHandler = handler;
  UINT8 id;
  Check(ZM740NET_SocketCreat(&id, &tmpl) == 0, "socket not created");
  return id;
}

// One frame through the MAC into lwIP, as the main loop takes it.
void Deliver(const UINT8 *frame, size_t length)
{
  Waiting = frame;
  WaitingLength = static_cast<UINT32>(length);
  for (int pass = 0; pass < 4 && Waiting != nullptr; ++pass) ZM740NET_MainTask();
  Check(Waiting == nullptr, "frame not taken");
}

size_t EthernetHead(UINT8 *frame, uint16_t type)
{
  std::memcpy(frame, kDeviceMac, 6);
  std::memcpy(frame + 6, kPeerMac, 6);
  Put16(frame + 12, type);
  return kEthernetHead;
}

// A segment from the peer, with an MSS option on a SYN.
void DeliverSegment(UINT16 from, UINT16 to, UINT32 seq, UINT32 ack, uint8_t flags)
{
  UINT8 frame[kEthernetHead + kIpHead + kTcpHead + 4] = {};
  EthernetHead(frame, 0x0800);
  const size_t tcpLength = kTcpHead + ((flags & kSyn) != 0 ? 4 : 0);
  UINT8 *ip = frame + kEthernetHead;
  ip[0] = 0x45;
  Put16(ip + 2, kIpHead + tcpLength);
  ip[8] = 64;
  ip[9] = 6;
  std::memcpy(ip + 12, kPeerIp, 4);
  std::memcpy(ip + 16, kDeviceIp, 4);
  UINT8 *tcp = ip + kIpHead;
  Put16(tcp, from);
  Put16(tcp + 2, to);
  Put32(tcp + 4, seq);
  Put32(tcp + 8, ack);
  tcp[12] = static_cast<UINT8>(tcpLength / 4 << 4);
  tcp[13] = flags;
  Put16(tcp + 14, kPeerWindow);
  if ((flags & kSyn) != 0) {
    tcp[20] = 2;
    tcp[21] = 4;
    Put16(tcp + 22, 1460);
  }
  const size_t length = kEthernetHead + kIpHead + tcpLength;
  SealChecksums(frame, length);
  Deliver(frame, length);
}

// The peer's MAC address into the device's ARP table, so the device's
// segments go out at once.
void DeliverArpRequest()
{
  UINT8 frame[kEthernetHead + 28] = {};
  EthernetHead(frame, 0x0806);
  std::memset(frame, 0xFF, 6);
  UINT8 *arp = frame + kEthernetHead;
  Put16(arp, 1);
  Put16(arp + 2, 0x0800);
  arp[4] = 6;
  arp[5] = 4;
  Put16(arp + 6, 1);
  std::memcpy(arp + 8, kPeerMac, 6);
  std::memcpy(arp + 14, kPeerIp, 4);
  std::memcpy(arp + 24, kDeviceIp, 4);
  Deliver(frame, sizeof frame);
}

// The sequence number of the last segment the device sent, which must go
// from `from` to `to` with exactly `flags` among SYN, ACK and FIN.
UINT32 SentSequence(UINT16 from, UINT16 to, uint8_t flags)
{
  const UINT8 *tcp = TcpHeader(static_cast<const UINT8 *>(Sent), SentLength);
  Check(tcp != nullptr, "the device sent no TCP segment");
  Check(Get16(tcp) == from && Get16(tcp + 2) == to, "the device's segment has other ports");
  Check((tcp[13] & (kSyn | kAck | kFin)) == flags, "the device's segment has other flags");
  return Get32(tcp + 4);
}

// The device's SYN answered: its client connection established.
void ConnectClient()
{
  const UINT8 slot = Open(PROTO_TCP, kClientPort, ClientRing, sizeof ClientRing, nullptr, kPeerServerPort);
  Check(slot == kClientSlot, "client connection in another slot");
  SentLength = 0;
  Check(ZM740NET_SocketConnect(slot) == NET_OK, "connect refused");
  const UINT32 iss = SentSequence(kClientPort, kPeerServerPort, kSyn);
  DeliverSegment(kPeerServerPort, kClientPort, kPeerIssOnClient, iss + 1, kSyn | kAck);
  const struct tcp_pcb *pcb = Connection(slot);
  Check(pcb != nullptr && pcb->state == ESTABLISHED, "client connection not established");
  Check((ZM740NET_GetSocketInt(slot) & SINT_CONNECT) != 0, "client connection not reported");
  Targets[0] = {slot, kClientPort, kPeerServerPort, pcb->rcv_nxt, pcb->snd_nxt};
}

// The peer's SYN to the listener, the device's SYN-ACK read back, the peer's
// ACK: the application gives the new connection its ring once told of it.
void AcceptOne()
{
  Check(Open(PROTO_TCP, kListenPort, nullptr, 0) == kListenSlot, "listener in another slot");
  Check(ZM740NET_SocketListen(kListenSlot) == NET_OK, "listen refused");
  SentLength = 0;
  DeliverSegment(kPeerClientPort, kListenPort, kPeerIssOnAccepted, 0, kSyn);
  const UINT32 iss = SentSequence(kListenPort, kPeerClientPort, kSyn | kAck);
  DeliverSegment(kPeerClientPort, kListenPort, kPeerIssOnAccepted + 1, iss + 1, kAck);
  for (UINT8 slot = 0; slot < kSlots; ++slot) {
    if ((ZM740NET_GetSocketInt(slot) & SINT_CONNECT) == 0) continue;
    const struct tcp_pcb *pcb = Connection(slot);
    Check(pcb != nullptr && pcb->state == ESTABLISHED && pcb->remote_port == kPeerClientPort,
          "accepted connection not established");
    Check(SocketInf[slot].RingStart == nullptr, "accepted connection came with a ring");
    ZM740NET_ModifyRecvBuf(slot, AcceptedRing, sizeof AcceptedRing);
    Targets[1] = {slot, kListenPort, kPeerClientPort, pcb->rcv_nxt, pcb->snd_nxt};
    return;
  }
  Fail("no connection accepted");
}

// What lwIP holds from one run to the next must not grow.
struct Held {
  uint32_t pool[MEMP_MAX];
  uint32_t heap;
  bool operator==(const Held &other) const
  {
    return heap == other.heap && std::equal(pool, pool + MEMP_MAX, other.pool);
  }
};

Held Holding()
{
  Held held = {};
  for (int pool = 0; pool < MEMP_MAX; ++pool) held.pool[pool] = lwip_stats.memp[pool]->used;
  held.heap = lwip_stats.mem.used;
  return held;
}

void CheckNothingLeaked()
{
  static bool measured;
  static Held first;
  const Held now = Holding();
  if (!measured) {
    first = now;
    measured = true;
    return;
  }
  if (now == first) return;
  constexpr struct {
    memp_t pool;
    const char *name;
  } kWatched[] = {{MEMP_TCP_PCB, "TCP blocks"},   {MEMP_TCP_PCB_LISTEN, "listening blocks"},
                  {MEMP_TCP_SEG, "TCP segments"}, {MEMP_PBUF, "reference pbufs"},
                  {MEMP_PBUF_POOL, "pool pbufs"}, {MEMP_UDP_PCB, "UDP blocks"},
                  {MEMP_RAW_PCB, "raw blocks"},   {MEMP_SYS_TIMEOUT, "timeouts"}};
  for (const auto &watched : kWatched) {
    std::fprintf(stderr, "fuzz_frames: %s in use %u, at the first run %u\n", watched.name,
                 unsigned(now.pool[watched.pool]), unsigned(first.pool[watched.pool]));
  }
  std::fprintf(stderr, "fuzz_frames: heap in use %u, at the first run %u\n", unsigned(now.heap), unsigned(first.heap));
  Fail("lwIP holds other than at the first run: a block or buffer outlived its run");
}

// A re-init ends every socket (and lwIP every connection on the address it
// takes away); lwIP's TCP timer stays armed until it first finds no block.
void LetTcpTimerStop()
{
  ZM740NET_TimeIsr(TCP_TMR_INTERVAL);
  ZM740NET_MainTask();
}

bool RingLateAccepts;

void Start(UINT8 mode)
{
  Waiting = nullptr;
  RingLateAccepts = (mode & kRingLateAccepts) != 0;
  ZM740CfgRecord cfg = {1536, 1460, 0, 0, (mode & 1) != 0 ? UINT32(CFG_RING_BLOCK_COPY) : 0};
  ZM740NET_ConfigLIB(&cfg);
  ZM740NETConfig = kConfig;
  ZM740NET_Init(kDeviceIp, kGateway, kMask, kDeviceMac);
  LetTcpTimerStop();
  CheckNothingLeaked();
  Open(PROTO_UDP, 6000, UdpRing, sizeof UdpRing);
  Open(PROTO_UDP, 6001, HandedRing, sizeof HandedRing, Handed);
  Open(PROTO_IP_RAW, 253, RawRing, sizeof RawRing);
  Open(PROTO_TCP, 7000, TcpRing, sizeof TcpRing);
  DeliverArpRequest();
  ConnectClient();
  AcceptOne();
  ZM740NET_GetGlobalInt();
}

// What the application may rely on: the count within the ring's size, both
// pointers inside the ring, and the count the distance between them.
void CheckRing(const ZM740SocketRecord &slot)
{
  if (slot.RingStart == nullptr || slot.RingSize == 0) return;
  Check(slot.RingCount <= slot.RingSize, "ring holds more than its size");
  Check(slot.RingRead >= slot.RingStart && slot.RingRead < slot.RingStart + slot.RingSize,
        "read pointer outside the ring");
  Check(slot.RingWrite >= slot.RingStart && slot.RingWrite < slot.RingStart + slot.RingSize,
        "write pointer outside the ring");
  const UINT32 distance = static_cast<UINT32>((slot.RingWrite - slot.RingRead + slot.RingSize) % slot.RingSize);
  Check(distance == slot.RingCount % slot.RingSize, "ring count is not the distance of its pointers");
}

// lwIP may only be promised what its window still covers; a segment within
// the announced edge but beyond rcv_nxt + rcv_wnd trips lwIP's trimming.
void CheckWindow(const struct tcp_pcb *pcb)
{
  if (pcb->state == LISTEN || pcb->state == CLOSED || pcb->state == SYN_SENT) return;
  Check(TCP_SEQ_LEQ(pcb->rcv_ann_right_edge, pcb->rcv_nxt + pcb->rcv_wnd), "window announced beyond rcv_wnd");
}

// The whole buffer a TCP ring lies in.
UINT32 WholeRing(const UINT8 *start)
{
  if (start == ClientRing) return sizeof ClientRing;
  if (start == AcceptedRing) return sizeof AcceptedRing;
  for (const auto &late : LateRings) {
    if (start == late) return sizeof late;
  }
  return 0;
}

// A firmware that trades a connection's ring for a smaller one while the
// peer still holds the window the larger one announced, or back.
void SwapRing(UINT8 index)
{
  const ZM740SocketRecord &slot = SocketInf[index];
  const UINT32 whole = WholeRing(slot.RingStart);
  if (whole == 0 || Connection(index) == nullptr) return;
  ZM740NET_ModifyRecvBuf(index, slot.RingStart, slot.RingSize == whole ? whole / 4 : whole);
}

// The main loop of a firmware: events polled, every ring read by `code`
// (0 all, kReadNothing nothing, kSwapRings nothing but TCP rings swapped,
// else code * code bytes).
void Drain(unsigned code)
{
  const UINT32 amount = code == kReadAll ? 0xFFFFFFFF : code == kReadNothing || code == kSwapRings ? 0 : code * code;
  ZM740NET_GetGlobalInt();
  for (UINT8 index = 0; index < SocketNum; ++index) {
    const ZM740SocketRecord &slot = SocketInf[index];
    const UINT8 events = ZM740NET_GetSocketInt(index);
    if ((events & SINT_CONNECT) != 0 && RingLateAccepts && slot.RingStart == nullptr && Connection(index) != nullptr) {
      ZM740NET_ModifyRecvBuf(index, LateRings[index], sizeof LateRings[index]);
    }
    if (code == kSwapRings) SwapRing(index);
    CheckRing(slot);
    for (UINT32 left = amount; left != 0 && slot.State == SOCK_OPEN;) {
      UINT8 bytes[256];
      UINT32 length = std::min<UINT32>(left, sizeof bytes);
      const UINT32 asked = length;
      ZM740NET_SocketRecv(index, bytes, &length);
      Check(length <= asked, "read more than asked");
      CheckRing(slot);
      if (length < asked) break;
      left -= length;
    }
    if (const struct tcp_pcb *pcb = Connection(index)) CheckWindow(pcb);
  }
  for (const struct tcp_pcb *pcb = tcp_active_pcbs; pcb != nullptr; pcb = pcb->next) CheckWindow(pcb);
}

}  // namespace

// The MAC ZM740NET_Init opens: the double, in place of the chip's driver.
extern "C" const ZM740MacPort *ZM740NetifDefaultPort(void)
{
  return &FuzzPort;
}

// The MAC driver's interrupt routine: this MAC raises none.
extern "C" void ethctl_isr(UINT32) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0) return 0;
  Start(data[0]);
  size_t at = 1;
  while (size - at >= kRecordHead) {
    const UINT32 root = data[at] & kElapse;
    const bool aim = (data[at] & kAim) != 0;
    const bool seal = (data[at] & kSealChecksums) != 0;
    const uint32_t word = Get16(data + at + 1);
    const size_t length = std::min<size_t>(word & kLengthBits, kLongestFrame);
    const unsigned reading = word >> kReadShift;
    at += kRecordHead;
    const size_t taken = std::min(length, size - at);
    // A copy of exactly the frame's bytes, so any read past them is caught.
    UINT8 *frame = static_cast<UINT8 *>(std::malloc(taken == 0 ? 1 : taken));
    std::memcpy(frame, data + at, taken);
    at += taken;
    if (seal) SealChecksums(frame, taken);
    if (aim) Aim(frame, taken);
    ZM740NET_TimeIsr(root * root);
    Deliver(frame, taken);
    std::free(frame);
    Drain(reading);
  }
  return 0;
}
