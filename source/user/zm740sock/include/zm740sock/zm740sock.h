/* ZM740 socket library: the application's interface, valid as C and C++.
 * Every call returns an 8-bit result code (0 for success); a socket is named
 * by its slot index; events are left as interrupt bits for the application. */
#ifndef ZM740SOCK_H
#define ZM740SOCK_H

#include "ZM740BAS.h"
#include "zm740sock/ZM740KeepLive.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZM740_MAX_SOCKETS 31

/* Result codes; lwIP error -k is reported as NET_ERR_STACK_BASE + k. */
#define NET_OK                 0x00
#define NET_ERR_STACK_BASE     0x10
#define NET_ERR_NO_MEMORY      0x11
#define NET_ERR_NOT_OPEN       0x17
#define NET_ERR_BAD_ARGUMENT   0x1A
#define NET_ERR_NO_FREE_SOCKET 0x20
#define NET_ERR_BAD_PROTOCOL   0x21
#define NET_ERR_CLOSE_TYPE     0xF7
#define NET_ERR_SEND_FAILED    0xFA

/* Socket interrupt bits (IntFlags) */
#define SINT_RECV       0x04
#define SINT_CONNECT    0x08
#define SINT_DISCONNECT 0x10
#define SINT_TIMEOUT    0x40

/* Global interrupt bits (ZM740Inf.GlobalInt) */
#define GINT_UNREACH    0x01
#define GINT_PHY_CHANGE 0x04
#define GINT_SOCKET     0x10

/* PHY status codes reported by the MAC driver */
#define PHY_STAT_LINK_DOWN 1
#define PHY_STAT_10_FULL   2
#define PHY_STAT_10_HALF   4
#define PHY_STAT_100_FULL  8
#define PHY_STAT_100_HALF  16

#define PROTO_IP_RAW 0
#define PROTO_UDP    2
#define PROTO_TCP    3

#define SOCK_FREE 0
#define SOCK_OPEN 5

#define CFG_TCP_COPY_LOOP    0x01
#define CFG_RING_BLOCK_COPY  0x02
#define MODE_PERSISTENT_SEND 0x02

struct ZM740SocketRecord;

/* Called for each UDP datagram (sender address as stored in memory, sender
 * port, data at RingStart, length) and for TCP send progress. */
typedef void (*ZM740EventHandler)(struct ZM740SocketRecord *sock, UINT32 addr, UINT16 port, UINT8 *data, UINT32 len);

/* One slot of SocketInf; the same layout is the template given to create. */
typedef struct ZM740SocketRecord {
  UINT32 IntFlags;
  UINT32 SpareWord;
  UINT8 *RingStart;
  UINT32 RingSize;
  UINT8 *RingWrite;
  UINT8 *RingRead;
  UINT32 RingCount;
  UINT32 Protocol;
  UINT32 State;
  UINT32 RemotePort;
  UINT32 LocalPort;
  UINT8 RemoteAddr[4];
  void *ConnPcb;
  void *AltPcb;
  ZM740EventHandler EventHandler;
} ZM740SocketRecord;

typedef struct {
  UINT32 RxBufSize;
  UINT32 TcpMaxWrite;
  UINT32 CfgSpare1;
  UINT32 CfgSpare2;
  UINT32 CfgFlags;
} ZM740CfgRecord;

typedef struct {
  UINT8 LocalAddr[4];
  UINT8 GatewayAddr[4];
  UINT8 SubnetMask[4];
  UINT8 MacAddr[6];
  UINT32 UnreachArg1;
  UINT32 StackTuneA;
  UINT32 StackTuneB;
  UINT32 PhyStatus;
  UINT32 Ready;
  UINT32 SpareWord;
  UINT32 GlobalInt;
  UINT32 UnreachArg4;
  UINT32 UnreachArg3;
  UINT32 UnreachArg2;
  UINT32 ArpFailed;
  UINT32 ModeFlags;
} ZM740InfRecord;

/* The library's own records */
extern UINT32 ZM740NETConfig;
extern ZM740CfgRecord ZM740Cfg;
extern ZM740InfRecord ZM740Inf;
extern UINT8 SocketNum;
extern UINT8 RxQueueEntries;
extern UINT8 TxQueueEntries;
extern UINT8 PingEnable;
extern UINT32 tcppackt;

/* Storage of the network-interface layer */
extern ZM740SocketRecord SocketInf[ZM740_MAX_SOCKETS];
extern volatile UINT32 LocalTime;

/* Contracts: "main loop" means the firmware's main loop or an EventHandler
 * (which runs inside the main task); no call but the two interrupt entries
 * may be made from an interrupt. A slot index at or beyond SocketNum is
 * NET_ERR_BAD_ARGUMENT (0x1A) wherever a result code is returned. */

/* --- Frame --- */

/* Copies the five words of `cfg` into ZM740Cfg. Before ZM740NET_Init (the
 * MAC driver reads RxBufSize when it opens). Always NET_OK. Main loop. */
UINT8 ZM740NET_ConfigLIB(const ZM740CfgRecord *cfg);
/* Fills ZM740Inf (mask null: 255.255.255.0), decodes ZM740NETConfig, clears
 * SocketNum slots, opens the MAC, brings the interface up and resets
 * KeepLiveCfg to 20000/15000/9. A second call ends every socket of the first.
 * Always NET_OK. Main loop, once after reset. */
UINT8 ZM740NET_Init(const UINT8 *ip, const UINT8 *gateway, const UINT8 *mask, const UINT8 *mac);
/* One pass: received frames into lwIP, lwIP's timers, SINT_RECV on every open
 * slot holding unread data. Does nothing before init, or when called again
 * from inside itself (an EventHandler). Main loop, repeatedly. */
void ZM740NET_MainTask(void);
/* Advances LocalTime by `elapsed` milliseconds. Timer interrupt only. */
void ZM740NET_TimeIsr(UINT32 elapsed);
/* Runs the MAC driver's interrupt routine. Ethernet interrupt only. */
void ZM740NET_ETHIsr(void);
/* The MAC driver's PHY report: stores `code` in PhyStatus and raises
 * GINT_PHY_CHANGE. Called from the driver's interrupt routine. */
void ZM740EtherNetIsr(UINT32 code);
/* The last PHY status code (PHY_STAT_...), 0 before the first report. Anywhere. */
UINT8 ZM740NET_GetPHYStatus(void);
/* Reopens the MAC and the interface's hardware side; sockets untouched. Main loop. */
void ZM740NET_OpenMac(void);
/* Always 6. Anywhere. */
UINT8 ZM740NET_GetVer(void);
/* Dotted text to 4 address bytes at `addr` (any alignment): 0 converted,
 * 1 refused (nothing written). Main loop. */
UINT8 ZM740NET_Aton(const char *text, UINT8 *addr);
/* The dotted text of 4 address bytes, in one static buffer that the next call
 * overwrites. Main loop. */
char *ZM740NET_Ntoa(const UINT8 *addr);
/* Whether the interface knows the hardware address of `addr` (4 address
 * bytes, any alignment, of a host on the link such as the gateway: asked as
 * given, not routed), and an ARP request for it when not. NET_OK known,
 * nothing sent; NET_ERR_SEND_FAILED not yet, a request sent (the answer is
 * taken in by the main task: a later call finds it); lwIP's error (0x10 + k)
 * when the request could not go; 0x1A for a null `addr` or one that has no
 * hardware address (0.0.0.0, a broadcast or multicast address), nothing
 * sent; NET_ERR_NOT_OPEN before ZM740NET_Init. Main loop. */
UINT8 ZM740NET_ResolveHwAddr(const UINT8 *addr);

/* --- Socket table --- */

/* Takes the lowest free slot for a socket made from `tmpl` (Protocol,
 * addresses, ports, ring, EventHandler) and writes its index to *id (0 when
 * none is free). Writes ConnPcb, State (and AltPcb for TCP) into `tmpl` too.
 * A TCP or UDP LocalPort of 0 takes a free port of lwIP's choosing: the
 * slot's LocalPort and `tmpl`'s then hold it (raw: LocalPort is the IP
 * protocol, as given). NET_OK; NET_ERR_NO_FREE_SOCKET; NET_ERR_BAD_PROTOCOL;
 * NET_ERR_NO_MEMORY; lwIP's bind error (0x10 + k). On failure no slot is
 * taken. Main loop. */
UINT8 ZM740NET_SocketCreat(UINT8 *id, ZM740SocketRecord *tmpl);
/* Frees the slot at once. UDP and raw: the rest of the record stays. TCP
 * `mode`: 0 ends in order (what the peer still sends is acknowledged and
 * dropped; the record stays until lwIP removes the block, then is cleared
 * with SINT_DISCONNECT or SINT_TIMEOUT unless a new socket took the slot);
 * it becomes a reset when lwIP has no memory to copy zero-copy data still
 * queued. 1 aborts with a reset, 2 without: the record is cleared with
 * SINT_TIMEOUT. A listener's record stays, no bit. Any other mode is
 * 0x1A and changes nothing. From a handler inside lwIP's input the block
 * is ended once the input returns. NET_OK; 0x1A; NET_ERR_NOT_OPEN;
 * NET_ERR_CLOSE_TYPE; lwIP's close error. Main loop. */
UINT8 ZM740NET_SocketClose(UINT8 index, UINT8 mode);
/* Clears slot `index`, or copies `tmpl` into it; ring pointers to RingStart. */
void ZM740SocketInit(const ZM740SocketRecord *tmpl, UINT32 index);
/* The closing routines of ZM740NET_SocketClose, by protocol. */
UINT8 CloseTcpPCB(UINT32 index, UINT8 mode);
UINT8 CloseUpdConnect(UINT32 index); /* spelled as shipped */
UINT8 CloseIPRAWConnect(UINT32 index);
/* Removes the interface from lwIP; the table stays. Main loop. */
void ZM740IPClose(void);
/* 1 when a slot names TCP block `pcb`: *found = its index, or index + 0x80
 * when named only as AltPcb. 0 when none does. ("File" as shipped.) */
UINT8 ZM740FileCorrectTCBPcb(const void *pcb, UINT8 *found);

/* --- TCP connections --- */

/* Connects the fresh TCP socket of slot `index` to RemoteAddr:RemotePort;
 * AltPcb becomes null. The connection is reported by SINT_CONNECT, its
 * failure by SINT_TIMEOUT. NET_OK; 0x1A; NET_ERR_NOT_OPEN (not an open TCP
 * socket with a block); 0x1D when already connecting or connected (that
 * connection is left alone); lwIP's error, after which the slot is free and
 * names no block. Main loop. */
UINT8 ZM740NET_SocketConnect(UINT8 index);
/* Makes the fresh TCP socket of slot `index` listen on LocalPort: ConnPcb
 * null, AltPcb the listening block. Each connection then takes the lowest
 * free slot with SINT_CONNECT, the listener's LocalPort and no ring (it
 * announces a zero window until ZM740NET_ModifyRecvBuf gives one); the slot
 * keeps its EventHandler and any bits its previous socket left unread (read
 * a freed slot's bits before it can be taken). With no free slot the
 * connection is reset. NET_OK; 0x1A; NET_ERR_NOT_OPEN (not fresh);
 * NET_ERR_NO_MEMORY, the socket left as it was. Main loop. */
UINT8 ZM740NET_SocketListen(UINT8 index);
/* Ends our side in order (FIN); the peer's reply still reaches the ring. The
 * slot stays open until lwIP removes the block: SINT_DISCONNECT, or
 * SINT_TIMEOUT (also after FIN-WAIT-2 times out). NET_OK; 0x1A;
 * NET_ERR_NOT_OPEN. Main loop. */
UINT8 ZM740SocketTcpDiscon(UINT8 index);
/* Keep-alive on (`on` 1) or off (anything else) for the slot's block, timed
 * by KeepLiveCfg. NET_OK; 0x1A; NET_ERR_NOT_OPEN. Main loop. */
UINT8 ZM740NET_SocketSetKeepLive(UINT8 index, UINT8 on);
/* Small pieces of a TCP connection sent at once (`on` 1), or held back while
 * data is unacknowledged (anything else: Nagle's rule, the default). An echo
 * wants it on: a short answer held back holds back the window its reply
 * reopened, and a peer delaying its acknowledgement stalls. NET_OK; 0x1A;
 * NET_ERR_NOT_OPEN (no TCP connection in the slot). Main loop. */
UINT8 ZM740NET_SocketSetNoDelay(UINT8 index, UINT8 on);
/* Idle ms, probe interval ms and probe count (three words at `cfg`; null is
 * ignored) into KeepLiveCfg and every open TCP connection, held to at most
 * 2^31-1 ms, 8388607 ms (2.3 h) and 255, which lwIP's arithmetic takes.
 * After ZM740NET_Init (which resets them). Main loop. */
void ZM740NET_ConfigKeepLive(const UINT32 *cfg);
/* Time-to-live of the slot's packets (raw, UDP or TCP). NET_OK; 0x1A;
 * NET_ERR_NOT_OPEN. Main loop. */
UINT8 ZM740NET_SetSocketTTL(UINT8 index, UINT8 ttl);
/* Segments lwIP still holds for the TCP connection of `sock` (a record of
 * SocketInf; anything else gives 0): with `list` null their count; else
 * `size` bytes of `list` are zeroed and the first payload address of up to
 * size/4 (at most 255) segments stored, unsent first. With the zero-copy send
 * lwIP may append a later piece to a segment still unsent, listed under that
 * segment's first byte only: a caller buffer is free again once no entry
 * points into it nor into a buffer handed over before it. Main loop. */
UINT8 ZM740NET_QueryUnack(const ZM740SocketRecord *sock, UINT32 *list, UINT32 size);
/* Sends every unacknowledged segment of an established connection again now,
 * at most once a flight: nothing when nothing is unacknowledged or lwIP's own
 * timer has already sent it again. Counts as lwIP's retransmission, so its
 * backoff and the end of a connection whose peer is gone stay as they are,
 * however often this is called. Main loop. */
void ZM740NET_RetrySendUnack(UINT8 index);
/* Does nothing (kept for firmware that calls it). */
void ZM740NET_PrtSocketTCPStat(void);
/* lwIP's pool entries in use (blocks, segments, buffers: every pool), counted
 * from the pools' free lists, so the same with or without lwIP's statistics:
 * compared with the figure at the start, whether everything a firmware used
 * came back. Main loop. */
UINT32 ZM740NET_PoolEntriesInUse(void);

/* --- Receive rings and reads --- */

/* Takes up to *len unread bytes into `buf` (null: drops them); *len = bytes
 * taken. For TCP the window follows the ring's free space, announced at once
 * when the ring is empty. NET_OK (also with 0 bytes there); 0x1A (also *len
 * 0 asked); NET_ERR_NOT_OPEN. Main loop. */
UINT8 ZM740NET_SocketRecv(UINT8 index, UINT8 *buf, UINT32 *len);
/* RingCount of the slot (0 out of range); RingRead through `readpos` if not null. */
UINT32 ZM740NET_SocketRecvLen(UINT8 index, UINT8 **readpos);
/* Gives the slot a new empty ring (unread data dropped) and, for an open TCP
 * connection, announces its window. Ignored out of range. Main loop. */
void ZM740NET_ModifyRecvBuf(UINT8 index, UINT8 *start, UINT32 size);
/* SINT_RECV on every open slot whose ring holds unread data (the main task's last step). */
void ZM740IPSetSocketRecvInit(void);
/* Copies `count` bytes one at a time. */
void MemShortCopy(UINT8 *dst, const UINT8 *src, UINT16 count);

/* --- Interrupt status and result codes --- */

/* lwIP error -k (1.3 numbering) as 0x10 + k; 0 as NET_OK. */
UINT8 ErrorEncode(INT8 e);
/* Raises socket bit `type` (0x01 to 0x08, 0x40; 0x10 also closes AltPcb);
 * any other type is ignored. ("Scoked" as shipped.) Main loop. */
void ZM740ScokedIntHandle(ZM740SocketRecord *sock, UINT32 type);
/* The slot's interrupt bits, then cleared; 0 out of range. Main loop. */
UINT8 ZM740NET_GetSocketInt(UINT8 index);
/* The global bits, with GINT_SOCKET when some slot holds bits; not cleared. Main loop. */
UINT8 ZM740NET_QueryGlobalInt(void);
/* As ZM740NET_QueryGlobalInt, then clears the bits it returned (a PHY change
 * raised meanwhile stays). Main loop. */
UINT8 ZM740NET_GetGlobalInt(void);

/* --- Sending --- */
/* *len in: bytes to send; out: bytes accepted. With MODE_PERSISTENT_SEND a
 * call makes up to 200 passes (a TCP pass runs the main task first, unless
 * the call comes from inside it), else one. All main loop. */

/* By the slot's protocol. NET_ERR_NOT_OPEN with *len 0 on a slot not open;
 * NET_ERR_SEND_FAILED (*len untouched) for another protocol; 0x1A for an
 * index out of range or a null `len`; else as the sends below. */
UINT8 ZM740NET_SocketSend(UINT8 index, const UINT8 *data, UINT32 *len);
/* UDP datagrams of at most 1472 bytes to `addr`:`port`. NET_OK; 0x1A (index,
 * `len`, `addr` or `data` null, length 0); NET_ERR_NOT_OPEN (not an open UDP
 * socket); NET_ERR_NO_MEMORY; NET_ERR_SEND_FAILED when the next hop is not
 * resolved (the packet is dropped, not queued); lwIP's error. On every failure
 * *len holds the bytes of the packets that went out, and but for 0x1A, 0x17
 * and 0x11 the slot gets SINT_TIMEOUT. */
UINT8 ZM740NET_SocketUdpSendTo(UINT8 index, const UINT8 *data, UINT32 *len, const UINT8 *addr, UINT16 port);
/* TCP: copying (CFG_TCP_COPY_LOOP) or zero-copy, at most TcpMaxWrite bytes
 * a pass, and no more than lwIP's segment queue holds (at a small MSS less
 * than the send buffer). Zero-copy data must stay unchanged until the peer acknowledged it
 * (ZM740NET_QueryUnack, the send callback's count); it is never sent from the
 * caller's buffer afterwards. NET_OK (*len may be short); 0x1A;
 * NET_ERR_NOT_OPEN (not yet established, our end begun, or the connection
 * ended meanwhile; after the peer's end sends go on until the ring is read);
 * NET_ERR_NO_MEMORY (send buffer full, zero-copy data larger than it);
 * lwIP's write error. */
UINT8 SocketTcpSend(UINT8 index, const UINT8 *data, UINT32 *len);
/* UDP datagrams of at most 1472 bytes to RemoteAddr:RemotePort (also for a
 * socket bound to any address); as ZM740NET_SocketUdpSendTo but raising no bit. */
UINT8 SocketUdpSend(UINT8 index, const UINT8 *data, UINT32 *len);
/* IP packets of at most 1480 bytes with the socket's protocol to RemoteAddr;
 * results as ZM740NET_SocketUdpSendTo. */
UINT8 SocketIPRawSend(UINT8 index, const UINT8 *data, UINT32 *len);

#ifdef __cplusplus
}
#endif

#endif
