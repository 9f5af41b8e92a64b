/* How the sample firmware spends the chip's 96 KiB of RAM on sockets.
 *
 * Taken before the firmware (arm preset, MinSizeRel, .data + .bss as built
 * with today's lwipopts.h):
 *   lwIP: pools, 16 KiB heap, 24 TCP blocks  35512
 *   interface layer                           2433
 *   its frame path over the MAC driver       12176  (8 received-frame slots)
 *   MAC DMA area                              5336
 *   socket library                             384
 *   MAC driver                                  81
 *                                            55922
 * Stack (interrupts included) and the C library's records: 3072.
 * The upgrade service (firmware/upgrade: one datagram's buffer and its
 * transfer's records, UPGRADE_SERVICE_RAM): 660.
 * Left for the firmware: 98304 - 55922 - 3072 - 660 = 38644 bytes.
 *
 * The firmware's own records take under 1 KiB (706 bytes), its queued UART1
 * lines 1 KiB (DEBUG_LINES_RING_BYTES) and UDP echo's ring one whole datagram
 * (1472); the rest is the ring arena (35124 bytes): each TCP
 * connection's ring is cut from it, and with --zero-copy the source's four
 * send buffers (4 x 1460). So the connection slots follow the ring size:
 *   ring 5840 (default): 6 connections (5 with zero-copy)
 *   ring 1460: 23, ring 512: 23 (lwIP's 24 TCP blocks, less one)
 * plus the four service slots and the upgrade service's two: 12 of the 31
 * slots by default. A connection
 * slot is kept below lwIP's block count so that a connection beyond the slots
 * still gets a block and is reset by the library, not ignored. */
#ifndef SAMPLE_PLAN_H
#define SAMPLE_PLAN_H

#include "DebugLines.h"
#include "SampleFirmware.h"
#include "UpgradeService.h"

#include "lwip/opt.h"

constexpr UINT32 kChipRam = 96 * 1024;
constexpr UINT32 kRamBeforeFirmware = 55922;
constexpr UINT32 kStackReserve = 3072;
constexpr UINT32 kUpgradeServiceRam = UPGRADE_SERVICE_RAM;
constexpr UINT32 kFirmwareRamBudget = kChipRam - kRamBeforeFirmware - kStackReserve - kUpgradeServiceRam;
constexpr UINT32 kRecordsReserve = 1024;

/* The version said at start-up and reported to the upgrade service; a build
 * of another version sets SAMPLE_VERSION_MAJOR and SAMPLE_VERSION_MINOR. */
#ifndef SAMPLE_VERSION_MAJOR
#define SAMPLE_VERSION_MAJOR 1
#endif
#ifndef SAMPLE_VERSION_MINOR
#define SAMPLE_VERSION_MINOR 0
#endif
constexpr UINT8 kSampleMajor = SAMPLE_VERSION_MAJOR;
constexpr UINT8 kSampleMinor = SAMPLE_VERSION_MINOR;

/* Slots 0-3, taken first and never given up. */
enum ServiceSlot : UINT8 { kEchoListenSlot, kDiscardListenSlot, kSourceListenSlot, kUdpEchoSlot, kServiceSlots };
constexpr UINT32 kMostSlots = 31;

constexpr UINT32 kUdpRingBytes = 1472; /* the largest datagram without fragments */
constexpr UINT32 kSegmentBytes = 1460; /* one segment: the unit of a zero-copy send */
constexpr UINT32 kZeroCopyBuffers = 4; /* TCP_SND_BUF: the send buffer is never the limit */
constexpr UINT32 kRingArenaBytes = kFirmwareRamBudget - kUdpRingBytes - kRecordsReserve - DEBUG_LINES_RING_BYTES;

constexpr UINT32 kMostConnections =
    MEMP_NUM_TCP_PCB - 1 < kMostSlots - kServiceSlots ? MEMP_NUM_TCP_PCB - 1 : kMostSlots - kServiceSlots;

/* Received frames queued per pass and transmit descriptors of the MAC. */
constexpr UINT32 kRxQueueEntries = 8;
constexpr UINT32 kTxDescriptors = 8;

#endif
