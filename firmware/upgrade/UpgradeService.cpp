/* The TFTP side of the upgrade: requests on port 69, one transfer on a
 * socket of its own, its blocks handed to the image stager in order, its
 * clock run from the main loop. */
#include "UpgradeService.h"

#include "BoardSupport.h"
#include "ImageStager.h"
#include "TftpPacket.h"
#include "zm740sock/zm740sock.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr UINT32 kRetransmitMs = 1000;
constexpr UINT8 kRetransmits = 3; /* then the client is taken for gone */
constexpr UINT32 kResetDelayMs = 250; /* the last acknowledgement leaves the MAC first */
constexpr UINT32 kErrorBytes = kTftpHeaderBytes + kTftpLongestMessage;

/* A datagram is taken in and handled wholly inside its socket's handler, the
 * listener's and the transfer's alike: both take it in this one buffer. Its
 * last byte is one past the largest block, so a datagram cut to the buffer
 * shows. */
alignas(4) UINT8 Datagram[kTftpHeaderBytes + UPGRADE_BLOCK_MAX + 1];

enum class Phase : UINT8 { Idle, Receiving, Resetting };

struct Peer {
  UINT8 addr[4];
  UINT16 port;
};

struct Transfer {
  Phase phase;
  Peer client;
  UINT16 block; /* the last block taken and acknowledged */
  UINT32 blockSize;
  UINT8 reply[kTftpLongestOack]; /* the last ACK or OACK, sent again on silence */
  UINT32 replyBytes;
  UINT32 resendAt; /* LocalTime */
  UINT8 resendsLeft;
  UINT32 resetAt; /* LocalTime */
};

struct Service {
  UINT8 listenSlot;
  UINT8 transferSlot; /* open from the start: a connection cannot take it meanwhile */
  UINT8 runningMajor;
  UINT8 runningMinor;
  UpgradeOutput output; /* null members: plain printf */
};

Service Server;
Transfer Current;

bool Due(UINT32 at)
{
  return static_cast<INT32>(LocalTime - at) >= 0;
}

Peer Sender(UINT32 addr, UINT16 port)
{
  Peer peer;
  memcpy(peer.addr, &addr, sizeof peer.addr);  // as it lay in memory: network order
  peer.port = port;
  return peer;
}

bool SamePeer(const Peer &a, const Peer &b)
{
  return a.port == b.port && memcmp(a.addr, b.addr, sizeof a.addr) == 0;
}

void SendTo(UINT8 slot, const UINT8 *packet, UINT32 length, const Peer &to)
{
  ZM740NET_SocketUdpSendTo(slot, packet, &length, to.addr, to.port);
  // A reply that did not go (its next hop not yet resolved) goes again on
  // the transfer's clock: the bit a failed send raises is not news here.
  ZM740NET_GetSocketInt(slot);
}

void SendError(UINT8 slot, const Peer &to, UINT8 code, const char *message)
{
  UINT8 packet[kErrorBytes];
  SendTo(slot, packet, TftpBuildError(packet, sizeof packet, code, message), to);
}

void Reply(UINT32 length)
{
  Current.replyBytes = length;
  Current.resendsLeft = kRetransmits;
  Current.resendAt = LocalTime + kRetransmitMs;
  SendTo(Server.transferSlot, Current.reply, length, Current.client);
}

void ReplyAgain()
{
  Reply(Current.replyBytes);
}

void End()
{
  Current.phase = Phase::Idle;
}

void Say(const char *text)
{
  if (Server.output.line != nullptr) return Server.output.line(text);
  fputs(text, stdout);
}

void Drain()
{
  if (Server.output.drain != nullptr) return Server.output.drain();
  fflush(stdout);
}

void Abandon(UINT8 code, const char *message)
{
  SendError(Server.transferSlot, Current.client, code, message);
  End();
}

void TakeBlock(const UINT8 *data, UINT32 length)
{
  const UINT16 block = TftpBlockOf(data);
  if (block == Current.block) {
    if (block != 0) ReplyAgain();  // our acknowledgement was lost: the block is not written twice
    return;
  }
  if (block != static_cast<UINT16>(Current.block + 1)) return;
  StageRefusal why;
  const UINT32 payload = length - kTftpHeaderBytes;
  if (!StageBytes(data + kTftpHeaderBytes, payload, &why)) return Abandon(why.code, why.text);
  Current.block = block;
  if (payload == Current.blockSize) return Reply(TftpBuildAck(Current.reply, block));
  // A short block ends the upload.
  if (!StageFinish(&why)) return Abandon(why.code, why.text);
  char line[sizeof "upgrade 255.255 -> 255.255 staged\n"];
  snprintf(line, sizeof line, "upgrade %u.%u -> %u.%u staged\n", Server.runningMajor, Server.runningMinor,
           StagedMajor(), StagedMinor());
  Say(line);
  Reply(TftpBuildAck(Current.reply, block));
  Current.phase = Phase::Resetting;
  Current.resetAt = LocalTime + kResetDelayMs;
}

void OnTransferPacket(ZM740SocketRecord *, UINT32 addr, UINT16 port, UINT8 *data, UINT32 length)
{
  const Peer from = Sender(addr, port);
  if (Current.phase == Phase::Idle) return;  // a late packet for the transfer just ended
  if (!SamePeer(from, Current.client)) {
    return SendError(Server.transferSlot, from, kTftpUnknownTransfer,
                     "unknown transfer ID: another client's upload runs here");
  }
  const UINT16 opcode = TftpOpcodeOf(data, length);
  // Once the image is pending nothing cancels its reset: only the last block
  // again (our ACK lost) is answered.
  if (Current.phase == Phase::Resetting) {
    if (opcode == kTftpData && length >= kTftpHeaderBytes && TftpBlockOf(data) == Current.block) ReplyAgain();
    return;
  }
  if (opcode == kTftpError) return End();  // the client gave up
  if (opcode != kTftpData || length < kTftpHeaderBytes) {
    return Abandon(kTftpIllegalOperation, "expected a DATA packet");
  }
  if (length - kTftpHeaderBytes > Current.blockSize) {
    char text[kTftpLongestMessage];
    snprintf(text, sizeof text, "block longer than the blksize %lu", static_cast<unsigned long>(Current.blockSize));
    return Abandon(kTftpIllegalOperation, text);
  }
  TakeBlock(data, length);
}

/* The block size granted: RFC 2348's range, then at most UPGRADE_BLOCK_MAX. */
bool GrantBlockSize(const TftpRequest &request, UINT32 *granted, const Peer &from)
{
  *granted = kTftpDefaultBlock;
  if (!request.hasBlockSize) return true;
  if (request.blockSize < kTftpSmallestBlock || request.blockSize > kTftpLargestBlock) {
    char text[kTftpLongestMessage];
    snprintf(text, sizeof text, "blksize %lu outside 8..65464", static_cast<unsigned long>(request.blockSize));
    SendError(Server.listenSlot, from, kTftpOptionRefused, text);
    return false;
  }
  *granted = request.blockSize < UPGRADE_BLOCK_MAX ? request.blockSize : UPGRADE_BLOCK_MAX;
  return true;
}

bool SizeFits(const TftpRequest &request, const Peer &from)
{
  if (!request.hasTransferSize || request.transferSize <= StageLongestUpload()) return true;
  char text[kTftpLongestMessage];
  snprintf(text, sizeof text, "tsize %lu: the staging slot takes at most %lu bytes",
           static_cast<unsigned long>(request.transferSize), static_cast<unsigned long>(StageLongestUpload()));
  SendError(Server.listenSlot, from, kTftpDiskFull, text);
  return false;
}

UINT8 OpenTransferSocket(UINT8 *slot)
{
  ZM740SocketRecord tmpl;
  memset(&tmpl, 0, sizeof tmpl);
  tmpl.Protocol = PROTO_UDP;
  tmpl.LocalPort = 0;  // a port of lwIP's choosing: the transfers' own
  memset(tmpl.RemoteAddr, 0xFF, sizeof tmpl.RemoteAddr);  // from anyone: a stranger is told it is one
  tmpl.RingStart = Datagram;
  tmpl.RingSize = sizeof Datagram;
  tmpl.EventHandler = OnTransferPacket;
  return ZM740NET_SocketCreat(slot, &tmpl);
}

void BeginTransfer(const TftpRequest &request, const Peer &from)
{
  UINT32 blockSize;
  if (!GrantBlockSize(request, &blockSize, from) || !SizeFits(request, from)) return;
  Current = Transfer{};
  Current.phase = Phase::Receiving;
  Current.client = from;
  Current.blockSize = blockSize;
  StageBegin(request.hasTransferSize ? request.transferSize : 0);
  const bool options = request.hasBlockSize || request.hasTransferSize;
  Reply(options ? TftpBuildOack(Current.reply, request.hasBlockSize ? blockSize : 0, request.hasTransferSize,
                                request.transferSize)
                : TftpBuildAck(Current.reply, 0));
}

void OnRequest(ZM740SocketRecord *, UINT32 addr, UINT16 port, UINT8 *data, UINT32 length)
{
  const Peer from = Sender(addr, port);
  const UINT8 slot = Server.listenSlot;
  TftpRequest request;
  const TftpParse parse = length < sizeof Datagram ? TftpParseRequest(data, length, &request) : TftpParse::Malformed;
  if (parse == TftpParse::Malformed) return SendError(slot, from, kTftpIllegalOperation, "malformed request");
  if (request.opcode == kTftpRrq) {
    return SendError(slot, from, kTftpAccessViolation, "read requests refused: this server only takes upgrades");
  }
  if (Current.phase != Phase::Idle) {
    // The client's own request again: our first answer was lost.
    if (SamePeer(from, Current.client) && Current.phase == Phase::Receiving && Current.block == 0) return ReplyAgain();
    return SendError(slot, from, kTftpNotDefined, "busy: another upgrade is being received, try again later");
  }
  if (parse == TftpParse::BadOptionValue) {
    return SendError(slot, from, kTftpOptionRefused, "blksize and tsize must be decimal numbers");
  }
  if (!request.octet) return SendError(slot, from, kTftpNotDefined, "octet mode only: send the image as binary");
  BeginTransfer(request, from);
}

}  // namespace

extern "C" UINT8 UpgradeServiceStart(UINT8 runningMajor, UINT8 runningMinor, const UpgradeOutput *output)
{
  // The network's restart ends a transfer, not a pending image's reset.
  if (Current.phase != Phase::Resetting) Current = Transfer{};
  Server.output = output != nullptr ? *output : UpgradeOutput{};
  Server.runningMajor = runningMajor;
  Server.runningMinor = runningMinor;
  ZM740SocketRecord tmpl;
  memset(&tmpl, 0, sizeof tmpl);
  tmpl.Protocol = PROTO_UDP;
  tmpl.LocalPort = UPGRADE_TFTP_PORT;
  memset(tmpl.RemoteAddr, 0xFF, sizeof tmpl.RemoteAddr);  // requests from anyone
  tmpl.RingStart = Datagram;
  tmpl.RingSize = sizeof Datagram;
  tmpl.EventHandler = OnRequest;
  const UINT8 result = ZM740NET_SocketCreat(&Server.listenSlot, &tmpl);
  return result != NET_OK ? result : OpenTransferSocket(&Server.transferSlot);
}

extern "C" void UpgradeServicePoll(void)
{
  switch (Current.phase) {
    case Phase::Idle:
      return;
    case Phase::Resetting:
      if (!Due(Current.resetAt)) return;
      Drain();
      BoardReset();
      End();  // only a board double's reset comes back: ready for the next upload
      return;
    case Phase::Receiving:
      if (!Due(Current.resendAt)) return;
      if (Current.resendsLeft == 0) return End();  // the client is gone: nothing was marked pending
      const UINT8 left = Current.resendsLeft;
      ReplyAgain();
      Current.resendsLeft = static_cast<UINT8>(left - 1);
      return;
  }
}
