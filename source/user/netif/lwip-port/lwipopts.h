/* lwIP settings of the ZM740 socket library: no OS, no system heap, IPv4 only. */
#ifndef ZM740_LWIPOPTS_H
#define ZM740_LWIPOPTS_H

#include "ZM740BAS.h"
#include "zm740sock/ZM740KeepLive.h"

#define NO_SYS               1
#define LWIP_SOCKET          0
#define LWIP_NETCONN         0
#define SYS_LIGHTWEIGHT_PROT 0

/* lwIP's own static heap and pools only: never the C library's malloc.
 * Except under AddressSanitizer, which sees a use after free only in memory
 * it hands out: there the pools come from malloc (and have no limits). */
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZM740_POOLS_FROM_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZM740_POOLS_FROM_MALLOC)
#define MEM_LIBC_MALLOC 1
#define MEMP_MEM_MALLOC 1
#else
#define MEM_LIBC_MALLOC 0
#define MEMP_MEM_MALLOC 0
#endif
/* Pool elements hold pointers: 4 on the chip, 8 on a 64-bit host. */
#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 8
#define MEM_ALIGNMENT 8
#else
#define MEM_ALIGNMENT 4
#endif
/* Sized for the sample firmware: up to 24 connections, each announcing at
 * most a ring of 4 segments (TCP_WND), and a source sending as fast as lwIP
 * takes its data.
 * Receive: the Ethernet interrupt holds a burst of whole frames (two full
 * windows back to back) for the main loop, which turns at most RxQueueEntries
 * a pass into pool pbufs and hands them to lwIP at once; a frame finding the
 * pool short waits in its slot for the next pass. The pool takes a pass of
 * frames and what connections refused to a full ring. */
#define ZM740_RX_FRAME_SLOTS 8
#define PBUF_POOL_SIZE       8
#define PBUF_POOL_BUFSIZE    1524
/* Send: copied data lies in the heap until acknowledged. The heap takes two
 * connections' full send buffers (TCP_SND_BUF) at once, with room left for
 * headers, UDP and ARP; more senders wait for room (tcp_write's ERR_MEM).
 * Segments for three full send queues, reference pbufs (zero-copy writes)
 * for two. */
#define MEM_SIZE                (16 * 1024)
#define MEMP_NUM_PBUF           (2 * TCP_SND_QUEUELEN)
#define MEMP_NUM_RAW_PCB        8
#define MEMP_NUM_UDP_PCB        8
#define MEMP_NUM_TCP_PCB        24
#define MEMP_NUM_TCP_PCB_LISTEN 6
#define MEMP_NUM_TCP_SEG        (3 * TCP_SND_QUEUELEN)

#define LWIP_IPV4                     1
#define LWIP_IPV6                     0
#define LWIP_ARP                      1
#define ETHARP_SUPPORT_STATIC_ENTRIES 0
#define LWIP_ICMP                     1
#define LWIP_RAW                      1
#define LWIP_UDP                      1
#define LWIP_TCP                      1
/* Several UDP sockets may share a local port; broadcasts reach each of them. */
#define SO_REUSE            1
#define SO_REUSE_RXTOALL    1
#define LWIP_DHCP           0
#define LWIP_AUTOIP         0
#define LWIP_IGMP           0
#define LWIP_DNS            0
#define IP_REASSEMBLY       0
#define IP_FRAG             0
#define LWIP_NETIF_LOOPBACK 0
#define LWIP_HAVE_LOOPIF    0
/* Host builds count pool use, so tests can see that every buffer came back. */
#if defined(__arm__)
#define LWIP_STATS 0
#else
#define LWIP_STATS         1
#define LWIP_STATS_DISPLAY 0
#define MEMP_STATS         1
#define MEM_STATS          1
#endif
#define LWIP_NETIF_HOSTNAME 0

/* Payload copies and checksums a word at a time, whatever the alignment (the
 * C library's memcpy copies a misaligned source byte by byte): lwIP's, and
 * through MEMCPY the interface layer's and the library's own. lwIP's own
 * checksum stays built for the tests to compare with; nothing else calls it. */
#ifdef __cplusplus
extern "C" {
#endif
/* memcpy's contract (the areas do not overlap, either may have any
 * alignment); writes only dst[0, length). Main loop or interrupt. */
void ZM740NetifCopy(void *dst, const void *src, UINT32 length);
/* The Internet checksum's 16-bit ones' complement sum of `length` bytes at
 * `data` (any alignment), not inverted, in the byte order of the data: the
 * value of lwIP's own algorithm, 0 only when every byte is 0. Reads only;
 * main loop or interrupt. */
UINT16 ZM740NetifChecksum(const void *data, int length);
#ifdef __cplusplus
}
#endif
#define MEMCPY(dst, src, len) ZM740NetifCopy(dst, src, len)
#define LWIP_CHKSUM           ZM740NetifChecksum
#define LWIP_CHKSUM_ALGORITHM 2

#define TCP_MSS 1460
/* Segments that arrive ahead of a gap are kept, each connection's up to the
 * three a window of four segments can hold beyond a hole, and reported to
 * the peer in SACK blocks, so a single loss costs one retransmission, not a
 * window. One block a segment: the newest range, the common case of a
 * single loss; each more would cost 8 bytes in each of the 24 TCP blocks,
 * and the main stack has but some 300 bytes to spare. The interface layer's
 * segment screen keeps lwIP 2.1.3's queue inside the window and within its
 * share of the pool. */
#define TCP_QUEUE_OOSEQ       1
#define TCP_OOSEQ_MAX_PBUFS   3
#define LWIP_TCP_SACK_OUT     1
#define LWIP_TCP_MAX_SACK_NUM 1
/* lwIP's timers at 50 ms, so its slow timer (retransmission, in ticks of two)
 * runs at 100 ms: a LAN connection's retransmission timeout comes to 200-300 ms
 * (three ticks), as Linux's floor of 200 ms, where 500 ms ticks made it 1-1.5 s;
 * delayed acknowledgements go out within 50 ms. */
#define TCP_TMR_INTERVAL   50
#define TCP_WND            (4 * TCP_MSS)
#define TCP_SND_BUF        (4 * TCP_MSS)
#define TCP_SND_QUEUELEN   (4 * TCP_SND_BUF / TCP_MSS)
#define LWIP_TCP_KEEPALIVE 1
/* Read by lwIP for every new block: the application's keep-alive record. */
#define TCP_KEEPIDLE_DEFAULT  (KeepLiveCfg.KeepIdle)
#define TCP_KEEPINTVL_DEFAULT (KeepLiveCfg.KeepInterval)
#define TCP_KEEPCNT_DEFAULT   (KeepLiveCfg.KeepCount)

/* The interface layer learns of every freed TCP block through an ext arg. */
#define LWIP_TCP_PCB_NUM_EXT_ARGS 1
#define LWIP_HOOK_FILENAME        "ZM740NetifHooks.h"
#define LWIP_HOOK_TCP_INPACKET_PCB(pcb, hdr, optlen, opt1len, opt2, p) \
  ZM740NetifTcpSegmentArrives(pcb, hdr, optlen, opt1len, opt2, p)
#define LWIP_HOOK_TCP_OUT_TCPOPT_LENGTH(pcb, internal_len) ZM740NetifTcpOptionLength(pcb, internal_len)
#define LWIP_HOOK_IP4_INPUT(p, inp)                        ZM740NetifIpInput(p, inp)
#define LWIP_HOOK_IP4_ROUTE_SRC(src, dest)                 ZM740NetifRouteFrom(src)
/* lwIP's own numbers are a counter plus its ticks: a blind peer guesses them. */
#define LWIP_HOOK_TCP_ISN(local_ip, local_port, remote_ip, remote_port) \
  ZM740NetifTcpIsn(local_ip, local_port, remote_ip, remote_port)

#endif
