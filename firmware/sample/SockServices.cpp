/* The services on zm740sock: three TCP listeners and the UDP echo socket in
 * slots 0-3, connections in the slots after them, each with its ring from the
 * arena; an optional outgoing echo connection retried every 3 s. */
#include "SockServices.h"

#include "DebugLines.h"
#include "Pattern.h"
#include "SamplePlan.h"
#include "SockStreams.h"
#include "UpgradeService.h"
#include "zm740sock/zm740sock.h"

#include <string.h>

namespace {

/* Fields of ZM740NETConfig. */
constexpr UINT32 kConfigSocketsShift = 0;
constexpr UINT32 kConfigRxQueueShift = 5;
constexpr UINT32 kConfigTxQueueShift = 9;
constexpr UINT32 kConfigPingBit = 1u << 13;

constexpr UINT32 kRxBufferBytes = 1536; /* one frame per receive buffer */
constexpr UINT32 kRetryMs = 3000;
constexpr UINT8 kEndBits = SINT_DISCONNECT | SINT_TIMEOUT;

enum class Role : UINT8 { None, Echo, Discard, Source };

struct Connection {
  Role role;
  StreamState stream;
};

struct OutgoingConnection {
  bool inUse; /* a slot is connecting or connected */
  UINT8 slot;
  UINT32 nextTry; /* LocalTime of the next attempt */
};

SampleSettings Settings;
Connection Connections[kMostSlots];
OutgoingConnection Outgoing;
UINT8 Slots; /* service and connection slots configured */
UINT32 RingStride; /* a connection's share of the arena, word aligned */
alignas(4) UINT8 RingArena[kRingArenaBytes];
alignas(4) UINT8 UdpRing[kUdpRingBytes];

static_assert(sizeof RingArena + sizeof UdpRing + sizeof Connections + sizeof Settings + sizeof Outgoing <=
                  kFirmwareRamBudget,
              "the firmware's sockets fit the RAM the library leaves");
static_assert(kZeroCopyBuffers * kSegmentBytes + SAMPLE_RING_MAX <= kRingArenaBytes,
              "at least one connection of the largest ring beside the zero-copy buffers");

UINT8 *RingOf(UINT8 slot)
{
  return RingArena + (slot - kServiceSlots) * RingStride;
}

/* The arena's end holds the zero-copy send buffers; the rings share the rest. */
UINT8 *PlanSlots(const SampleSettings *settings)
{
  UINT32 ringBytes = kRingArenaBytes;
  UINT8 *sendBuffers = nullptr;
  if (settings->ZeroCopy) {
    ringBytes -= kZeroCopyBuffers * kSegmentBytes;
    sendBuffers = RingArena + ringBytes;
  }
  RingStride = (settings->RingBytes + 3) & ~3u;
  const UINT32 connections = ringBytes / RingStride;
  Slots = static_cast<UINT8>(kServiceSlots + (connections < kMostConnections ? connections : kMostConnections) +
                             UPGRADE_SOCKETS);
  return sendBuffers;
}

void UdpEcho(ZM740SocketRecord *, UINT32 addr, UINT16 port, UINT8 *data, UINT32 len)
{
  UINT8 to[4];
  memcpy(to, &addr, sizeof to);  // as it lay in memory: network order
  ZM740NET_SocketUdpSendTo(kUdpEchoSlot, data, &len, to, port);
}

bool Open(ZM740SocketRecord *tmpl, UINT8 expectedSlot)
{
  UINT8 id;
  const UINT8 result = ZM740NET_SocketCreat(&id, tmpl);
  if (result == NET_OK && tmpl->Protocol == PROTO_TCP && ZM740NET_SocketListen(id) != NET_OK) return false;
  return result == NET_OK && id == expectedSlot;
}

bool Listen(UINT16 port, UINT8 expectedSlot)
{
  ZM740SocketRecord tmpl = {};
  tmpl.Protocol = PROTO_TCP;
  tmpl.LocalPort = port;
  return Open(&tmpl, expectedSlot);
}

bool OpenUdpEcho()
{
  // Bound to any sender: the broadcast address as the remote.
  ZM740SocketRecord tmpl = {};
  tmpl.Protocol = PROTO_UDP;
  tmpl.LocalPort = 7;
  memset(tmpl.RemoteAddr, 0xFF, sizeof tmpl.RemoteAddr);
  tmpl.RingStart = UdpRing;
  tmpl.RingSize = sizeof UdpRing;
  tmpl.EventHandler = UdpEcho;
  return Open(&tmpl, kUdpEchoSlot);
}

void ReportConnect(UINT8 slot)
{
  const ZM740SocketRecord &sock = SocketInf[slot];
  // LocalPort: the listener's for an accepted connection, lwIP's choice for ours.
  DebugLinesPrintf("slot %u: connected %s:%u to port %u\n", slot, ZM740NET_Ntoa(sock.RemoteAddr),
                   static_cast<unsigned>(sock.RemotePort), static_cast<unsigned>(sock.LocalPort));
}

void ReportEnd(UINT8 slot, UINT8 bits)
{
  if (bits & SINT_DISCONNECT) DebugLinesPrintf("slot %u: disconnect\n", slot);
  if (bits & SINT_TIMEOUT) DebugLinesPrintf("slot %u: timeout\n", slot);
}

Role RoleOf(UINT8 slot)
{
  if (Outgoing.inUse && Outgoing.slot == slot) return Role::Echo;
  switch (SocketInf[slot].LocalPort) {
    case 7:
      return Role::Echo;
    case 9:
      return Role::Discard;
    case 19:
      return Role::Source;
    default:
      return Role::None;
  }
}

void Begin(UINT8 slot)
{
  Connection &c = Connections[slot];
  c.role = RoleOf(slot);
  // The outgoing slot got its ring before connecting; data may be in it.
  if (!(Outgoing.inUse && Outgoing.slot == slot)) ZM740NET_ModifyRecvBuf(slot, RingOf(slot), Settings.RingBytes);
  if (Settings.KeepAlive) ZM740NET_SocketSetKeepLive(slot, 1);
  // An echo answers each piece at once. With Nagle's rule lwIP holds a short
  // piece back until the previous one is acknowledged, and with it the window
  // the emptied ring reopened: the peer, delaying its acknowledgement, stalls.
  if (c.role == Role::Echo) ZM740NET_SocketSetNoDelay(slot, 1);
}

void End(UINT8 slot)
{
  StreamEnded(&Connections[slot].stream);
  Connections[slot].role = Role::None;
}

void NoteOutgoingEnd(UINT8 slot)
{
  if (!Outgoing.inUse || Outgoing.slot != slot) return;
  Outgoing.inUse = false;
  Outgoing.nextTry = LocalTime + kRetryMs;
}

/* A slot's bits may tell of an end and a start together (a freed slot taken
 * again in the same pass): an end of the connection we serve comes first. */
void HandleBits(UINT8 slot, UINT8 bits)
{
  UINT8 ends = bits & kEndBits;
  if (Connections[slot].role != Role::None && ends != 0) {
    ReportEnd(slot, ends);
    End(slot);
    NoteOutgoingEnd(slot);
    ends = 0;
  }
  if (bits & SINT_CONNECT) {
    ReportConnect(slot);
    if (ends == 0 && SocketInf[slot].State == SOCK_OPEN && slot >= kServiceSlots) Begin(slot);
  }
  if (ends != 0) {
    ReportEnd(slot, ends);
    NoteOutgoingEnd(slot);
  }
}

void ConnectOutWhenDue()
{
  if (!Settings.Connect || Outgoing.inUse || static_cast<INT32>(LocalTime - Outgoing.nextTry) < 0) return;
  Outgoing.nextTry = LocalTime + kRetryMs;
  ZM740SocketRecord tmpl = {};
  tmpl.Protocol = PROTO_TCP;
  memcpy(tmpl.RemoteAddr, Settings.ConnectAddr, sizeof tmpl.RemoteAddr);
  tmpl.RemotePort = Settings.ConnectPort;
  UINT8 id;
  if (ZM740NET_SocketCreat(&id, &tmpl) != NET_OK) return;  // every slot busy: later
  // The ring before the SYN, so that the SYN already offers its window.
  ZM740NET_ModifyRecvBuf(id, RingOf(id), Settings.RingBytes);
  if (ZM740NET_SocketConnect(id) != NET_OK) return;  // the library has freed the slot
  Outgoing.inUse = true;
  Outgoing.slot = id;
}

bool Step(UINT8 slot)
{
  Connection &c = Connections[slot];
  switch (c.role) {
    case Role::Echo:
      return EchoStep(slot, &c.stream);
    case Role::Discard:
      return DiscardStep(slot);
    case Role::Source:
      return SourceStep(slot, &c.stream);
    default:
      return false;
  }
}

bool Serve(UINT8 slot)
{
  if (Connections[slot].role == Role::None) return false;
  return Step(slot);
}

// The upgrade service's line joins the queue, which drains before its reset.
void QueueLine(const char *text)
{
  DebugLinesPrintf("%s", text);
}

const UpgradeOutput kUpgradeOutput = {QueueLine, DebugLinesFlush};

}  // namespace

void SockStart(const SampleSettings *settings)
{
  Settings = *settings;
  UINT8 *sendBuffers = PlanSlots(settings);
  ZM740NETConfig = static_cast<UINT32>(Slots) << kConfigSocketsShift | kRxQueueEntries << kConfigRxQueueShift |
                   kTxDescriptors << kConfigTxQueueShift | (settings->Ping ? kConfigPingBit : 0);
  const UINT32 copying = settings->ZeroCopy ? 0 : CFG_TCP_COPY_LOOP;
  const ZM740CfgRecord cfg = {kRxBufferBytes, SAMPLE_RING_MAX, 0, 0, copying | CFG_RING_BLOCK_COPY};
  ZM740NET_ConfigLIB(&cfg);
  ZM740NET_Init(settings->Ip, settings->Gateway, settings->Mask, settings->Mac);
  if (settings->KeepAlive) {
    const UINT32 keep[3] = {settings->KeepIdleMs, settings->KeepIntervalMs, settings->KeepCount};
    ZM740NET_ConfigKeepLive(keep);
  }
  StreamsSetUp(sendBuffers);
  const bool listening =
      Listen(7, kEchoListenSlot) && Listen(9, kDiscardListenSlot) && Listen(19, kSourceListenSlot) && OpenUdpEcho();
  if (!listening) DebugLinesPrintf("sample firmware: the services did not open in slots 0-3\n");
  if (UpgradeServiceStart(kSampleMajor, kSampleMinor, &kUpgradeOutput) != NET_OK)
    DebugLinesPrintf("sample firmware: no upgrade service\n");
  Outgoing.nextTry = LocalTime;
}

bool SockPass()
{
  ZM740NET_MainTask();
  UpgradeServicePoll();
  const UINT32 slots = Slots;  // set once at start
  for (UINT32 slot = 0; slot < slots; ++slot) {
    // Most passes find no bits: a look at the slot's record saves the call.
    if (SocketInf[slot].IntFlags == 0) continue;
    const UINT8 bits = ZM740NET_GetSocketInt(static_cast<UINT8>(slot));
    if (bits != 0) HandleBits(static_cast<UINT8>(slot), bits);
  }
  ConnectOutWhenDue();
  bool workLeft = false;
  for (UINT32 slot = kServiceSlots; slot < slots; ++slot) workLeft = Serve(static_cast<UINT8>(slot)) || workLeft;
  return workLeft;
}

void SockDisconnectAll()
{
  for (UINT8 slot = kServiceSlots; slot < Slots; ++slot) {
    if (Connections[slot].role != Role::None) ZM740SocketTcpDiscon(slot);
  }
}

void SockResetAll()
{
  for (UINT8 slot = kServiceSlots; slot < Slots; ++slot) {
    if (Connections[slot].role == Role::None) continue;
    End(slot);  // the library reports the end with SINT_TIMEOUT
    ZM740NET_SocketClose(slot, 1);
  }
}

void SockUdpSend(const UINT8 *addr, UINT16 port, UINT32 len)
{
  const UINT32 modes = ZM740Inf.ModeFlags;
  ZM740Inf.ModeFlags = modes | MODE_PERSISTENT_SEND;
  UINT32 sent = len;
  const UINT8 result = ZM740NET_SocketUdpSendTo(kUdpEchoSlot, PatternStart(), &sent, addr, port);
  ZM740Inf.ModeFlags = modes;
  DebugLinesPrintf("udp-send: result 0x%02X, %lu bytes\n", result, static_cast<unsigned long>(sent));
}
