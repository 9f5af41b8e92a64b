/* The field upgrade over TFTP (RFC 1350, octet mode, write requests only,
 * with the blksize and tsize options): a client sends an upgrade image to
 * UDP port 69, the service checks it as it streams into the staging slot
 * (StagingSlot.h), marks it pending once whole and checked as the IAP boot
 * loader checks it, says "upgrade R -> N staged" through the application's
 * output and resets the chip for the boot loader to copy it; once pending,
 * nothing cancels the reset. Anything refused is answered with a TFTP error saying
 * why, nothing pending and the running application untouched. One transfer
 * at a time. Valid as C and C++. */
#ifndef UPGRADESERVICE_H
#define UPGRADESERVICE_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UPGRADE_TFTP_PORT 69
/* The largest blksize granted: TFTP's own 512. Blocks up to one frame's UDP
 * payload (1468) would cost 956 bytes more RAM, a sixth connection of the
 * sample's, and gain little on a LAN. */
#define UPGRADE_BLOCK_MAX 512
/* The static RAM the service takes on the chip (its datagram buffer and its
 * records), for an application's plan of RAM; a test holds it to the arm
 * build's. */
#define UPGRADE_SERVICE_RAM 660
/* Socket slots the service takes from the start: port 69, and the
 * transfers' port of lwIP's choosing (TFTP answers from a port of its own). */
#define UPGRADE_SOCKETS 2

/* Where the service's UART1 line goes, as the application's own lines go
 * (a queue, say): `line` takes it whole, its newline included; `drain`
 * returns once all the application's output has left, and runs just before
 * the reset, which would lose what waits. */
typedef struct {
  void (*line)(const char *text);
  void (*drain)(void);
} UpgradeOutput;

/* Opens UDP port 69 and the transfers' port; `runningMajor`.`runningMinor` is the version running,
 * for the staged line; `output` null: plain printf, which blocks until the
 * line is out. Once after each ZM740NET_Init (which ends every socket, a
 * transfer's too; an upgrade already pending keeps its reset). NET_OK, or
 * the library's result for the socket. Main loop. */
UINT8 UpgradeServiceStart(UINT8 runningMajor, UINT8 runningMinor, const UpgradeOutput *output);
/* The transfer's clock: the last answer sent again while the client is
 * silent, the transfer given up after a few, the reset once the last
 * acknowledgement is out. Main loop, every pass, after ZM740NET_MainTask. */
void UpgradeServicePoll(void);

#ifdef __cplusplus
}
#endif

#endif
