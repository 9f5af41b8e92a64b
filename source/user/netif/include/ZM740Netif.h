/* The network-interface layer: joins lwIP, the MAC and the socket library. */
#ifndef ZM740NETIF_H
#define ZM740NETIF_H

#include <stdint.h>
#include "ZM740BAS.h"
#include "lwip/netif.h"
#include "lwip/tcp.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZM740_MAX_FRAME 1516

extern struct netif ZM740NetIf;
extern UINT8 DHCPCtrl[24];

#define ZM740_MAX_TX_DESCRIPTORS 15
#define ZM740_RX_BUFFER_BYTES    2048 /* RxBufSize is at most 2047 */
#define ZM740_TX_BUFFER_BYTES    ZM740_MAX_FRAME
/* The next frame is copied into one while the MAC sends the other. */
#define ZM740_TX_BUFFERS 2

/* Memory the MAC's DMA reads and writes. */
typedef struct {
  UINT8 tx_descriptors[ZM740_MAX_TX_DESCRIPTORS * 16];
  UINT8 rx_descriptor[16];
  UINT8 rx_buffer[ZM740_RX_BUFFER_BYTES];
  UINT8 tx_buffers[ZM740_TX_BUFFERS][ZM740_TX_BUFFER_BYTES];
} ZM740DmaMemory;

/* Where the DMA memory lies: placed by the firmware's memory map
 * (ZM740NetifDmaArea.cpp puts it in ordinary RAM). */
ZM740DmaMemory *ZM740NetifDmaArea(void);

/* Addresses of the MAC's DMA areas and of the station address, read by the MAC driver. */
extern uintptr_t TX_DESC_ADDR;
extern uintptr_t RX_DESC_ADDR;
extern uintptr_t RX_BUF_ADDR;
extern uintptr_t ZM740MACAddr;

void InitZM740MAC(void);
void SetupNetif(void);
void low_level_init(struct netif *netif);
void RemoveTimeWaiTCP(void);
void QuaryEthRxDma(void);
void ethernetif_input(struct netif *netif);
void LwIPPeriodicHandle(void);
/* Counts a pass of the main task (LwIPPeriodicHandle): boot timing for the key
 * of the initial sequence numbers. Its call also links ZM740NetifIsn.cpp,
 * whose hook lwIP, later on the link line, needs. Main loop. */
void ZM740NetifIsnNotePass(void);

/* The frame path of a MAC: the chip's driver, or a test double on the host.
 * All three run in the main loop. `receive` gives the oldest frame received
 * (null when none) until `release` lets it go; `transmit` sends the frame of
 * one pbuf or a chain of at most ZM740_MAX_FRAME bytes, and has copied it
 * out when it returns. */
typedef struct {
  void (*open)(void);
  const UINT8 *(*receive)(UINT32 *length);
  void (*release)(void);
  void (*transmit)(const struct pbuf *frame);
} ZM740MacPort;

/* What the frame path dropped or repaired since start; written by the
 * Ethernet interrupt and the main loop, read anywhere. */
typedef struct {
  UINT32 rx_queue_full; /* received frames dropped: every queue slot taken */
  UINT32 rx_refused; /* receive descriptors given back without a frame: error
                           flags, no first segment, or longer than the buffer */
  UINT32 tx_given_up; /* frames still unsent after the wait, dropped by a ring reset */
  UINT32 tx_resyncs; /* ring resets that put tx_cur back where the MAC reads */
} ZM740FrameCounters;

extern volatile ZM740FrameCounters ZM740NetifFrameCounters;

/* The MAC driver's interrupt routine (its host double in tests). */
void ethctl_isr(UINT32 ignored);

/* The port InitZM740MAC opens, a link-time choice: zm740netif_ethctl gives the
 * chip's MAC; a program without that MAC defines its own (null for none). */
const ZM740MacPort *ZM740NetifDefaultPort(void);

/* TCP blocks of the library: each one's removal reaches LwipRemoveTcpPcb with
 * the state it had before lwIP began to remove it. */
void ZM740NetifWatchTcp(struct tcp_pcb *pcb);
/* Listens through lwIP, carrying the watch over to the listening block
 * (lwIP frees the original block, which is not the end of a socket). */
struct tcp_pcb *ZM740NetifTcpListen(struct tcp_pcb *pcb, UINT8 backlog);
/* Milliseconds since `pcb` came under the watch (an accepted block: since its
 * SYN); 0 for a block not watched (lwIP used directly: its own limits hold). */
u32_t ZM740NetifTcpWatchedFor(const struct tcp_pcb *pcb);
/* Notes the state of every watched block; call after driving lwIP. */
void ZM740NetifNoteTcpStates(void);
/* Whether lwIP may take segment `hdr` (fields in host order) with payload `p`
 * for `pcb`: ERR_OK, else the segment is dropped (main task, lwIP's input). */
struct tcp_hdr;
err_t ZM740NetifScreenSegment(struct tcp_pcb *pcb, const struct tcp_hdr *hdr, const struct pbuf *p);

/* An acknowledgement for synchronized `pcb` arrives with its options (as in
 * lwIP's input hook, ZM740NetifHooks.h): when its SACK blocks show the first
 * unacknowledged segment lost, lwIP's fast retransmit sends it again (main
 * task, lwIP's input, before lwIP processes the segment). */
void ZM740NetifSackArrives(struct tcp_pcb *pcb, const struct tcp_hdr *hdr, u16_t optlen, u16_t opt1len,
                           const u8_t *opt2);

/* A SYN arrives for `listener`: whether it may have a half-open block. When
 * the listener holds its share, or lwIP's pool is out of blocks, the oldest
 * half-open block gives way if it had time to complete its handshake; else
 * the SYN is refused (its sender tries again). Main task, lwIP's input. */
bool ZM740NetifMakeRoomForSyn(const struct tcp_pcb *listener);
/* Frees half-open blocks older than their lifetime (main task). */
void ZM740NetifExpireHalfOpen(void);

/* While on (the library's UDP and raw sends), a packet whose next hop has no
 * hardware address yet is dropped and reported through LwipArpCheck, not
 * queued to leave later. */
void ZM740NetifDropUnresolved(UINT8 on);

#ifdef __cplusplus
}
#endif

#endif
