/* The sample firmware's commands, one text line each, as the board's control
 * delivers them (the native board's FIFO, the chip's UART1). Valid as C and
 * C++. */
#ifndef SAMPLECOMMANDS_H
#define SAMPLECOMMANDS_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a line asks for. */
#define SAMPLE_COMMAND_NONE       0 /* not a command: an error line was printed */
#define SAMPLE_COMMAND_DISCONNECT 1
#define SAMPLE_COMMAND_RESET      2
#define SAMPLE_COMMAND_UDP_SEND   3
#define SAMPLE_COMMAND_POOLS      4
#define SAMPLE_COMMAND_STOP       5 /* the board's own: pools back, then halt */

typedef struct {
  UINT8 Kind; /* SAMPLE_COMMAND_* */
  UINT8 Addr[4]; /* udp-send: network order */
  UINT16 Port;
  UINT32 Length;
} SampleCommand;

/* Reads one line without its newline: "disconnect", "reset", "pools", "stop"
 * or "udp-send A.B.C.D PORT LEN" (LEN at most SamplePatternBytes()). Writes
 * *command; for anything else prints a line saying what is wrong and gives
 * SAMPLE_COMMAND_NONE. Anywhere. */
UINT8 SampleCommandParse(const char *line, SampleCommand *command);

/* Runs a parsed command of the firmware's (not STOP): the connections
 * ended, a UDP send, or the line "pools: in use N, at start M". Main loop. */
void SampleCommandRun(const SampleCommand *command);

/* Notes the pools in use once the services run: the count "pools" and
 * SamplePoolsBack compare with. Main loop, after SampleStart. */
void SamplePoolsNoteStart(void);

/* The board is stopping: runs main-loop passes until the pools in use are
 * back at the noted count or 3 s of the stack's clock have passed (what is
 * under way, a last acknowledgement or lwIP's TCP timer running down after
 * the last connection, finishes first; what stays in use after it is held),
 * then waits for the queued UART1 lines to go out, prints the "pools" line
 * and waits for it too. `idle` (or NULL) is called after a pass that leaves no work.
 * Main loop. */
void SampleFinish(void (*idle)(void));

#ifdef __cplusplus
}
#endif

#endif
