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
typedef void (*ZM740EventHandler)(struct ZM740SocketRecord *sock, UINT32 addr,
                                  UINT16 port, UINT8 *data, UINT32 len);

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

/* Frame */
UINT8 ZM740NET_ConfigLIB(const ZM740CfgRecord *cfg);
UINT8 ZM740NET_Init(const UINT8 *ip, const UINT8 *gateway, const UINT8 *mask, const UINT8 *mac);
void ZM740NET_MainTask(void);
void ZM740NET_TimeIsr(UINT32 elapsed);
void ZM740NET_ETHIsr(void);
void ZM740EtherNetIsr(UINT32 code);
UINT8 ZM740NET_GetPHYStatus(void);
void ZM740NET_OpenMac(void);
UINT8 ZM740NET_GetVer(void);
UINT8 ZM740NET_Aton(const char *text, UINT8 *addr);
char *ZM740NET_Ntoa(const UINT8 *addr);

/* Socket table */
UINT8 ZM740NET_SocketCreat(UINT8 *id, ZM740SocketRecord *tmpl);
UINT8 ZM740NET_SocketClose(UINT8 index, UINT8 mode);
void ZM740SocketInit(const ZM740SocketRecord *tmpl, UINT32 index);
UINT8 CloseTcpPCB(UINT32 index, UINT8 mode);
UINT8 CloseUpdConnect(UINT32 index);
UINT8 CloseIPRAWConnect(UINT32 index);
void ZM740IPClose(void);
UINT8 ZM740FileCorrectTCBPcb(const void *pcb, UINT8 *found);
void LwipRemoveTcpPcb(void *pcb);

/* Receive rings and reads */
UINT8 ZM740NET_SocketRecv(UINT8 index, UINT8 *buf, UINT32 *len);
UINT32 ZM740NET_SocketRecvLen(UINT8 index, UINT8 **readpos);
void ZM740NET_ModifyRecvBuf(UINT8 index, UINT8 *start, UINT32 size);
void ZM740IPSetSocketRecvInit(void);
void MemShortCopy(UINT8 *dst, const UINT8 *src, UINT16 count);

/* Interrupt status and result codes */
UINT8 ErrorEncode(INT8 e);
void ZM740ScokedIntHandle(ZM740SocketRecord *sock, UINT32 type);
UINT8 ZM740NET_GetSocketInt(UINT8 index);
UINT8 ZM740NET_QueryGlobalInt(void);
UINT8 ZM740NET_GetGlobalInt(void);
void LwipUnreachPort(UINT32 a1, UINT32 a2, UINT32 a3, UINT32 a4);
void LwipArpCheck(void);
UINT8 QueryPingEnable(void);

#ifdef __cplusplus
}
#endif

#endif
