#include "SampleCommands.h"

#include "DebugLines.h"
#include "SampleFirmware.h"
#include "zm740sock/zm740sock.h"

#include <string.h>

namespace {

constexpr UINT32 kSettleMs = 3000;

UINT32 PoolsAtStart;

struct Word {
  const char *name;
  UINT8 kind;
};

constexpr Word kWords[] = {
    {"disconnect", SAMPLE_COMMAND_DISCONNECT},
    {"reset", SAMPLE_COMMAND_RESET},
    {"pools", SAMPLE_COMMAND_POOLS},
    {"stop", SAMPLE_COMMAND_STOP},
};

// The trailing space belongs to the prefix, so a bare "udp-send" is reported as an unknown
// command.
constexpr char kUdpSend[] = "udp-send ";

// A decimal number of at most `largest`, ended by `end`; advances *text past
// both. No sign, no leading spaces, at least one digit.
bool TakeNumber(const char **text, char end, UINT32 largest, UINT32 *value)
{
  const char *at = *text;
  UINT32 number = 0;
  if (*at < '0' || *at > '9') return false;
  while (*at >= '0' && *at <= '9') {
    const UINT32 digit = static_cast<UINT32>(*at++ - '0');
    // Tests the next value before computing it, so it cannot overflow: with largest 255 and number
    // 25, digit 5 passes (250 / 10 = 25) and digit 6 fails (249 / 10 = 24). `largest` must be at
    // least 9, or the subtraction wraps.
    if (number > (largest - digit) / 10) return false;
    number = number * 10 + digit;
  }
  if (*at != end) return false;
  *text = at + (end != '\0' ? 1 : 0);
  *value = number;
  return true;
}

bool ParseUdpSend(const char *text, SampleCommand *command)
{
  for (int i = 0; i < 4; ++i) {
    UINT32 part;
    if (!TakeNumber(&text, i < 3 ? '.' : ' ', 255, &part)) return false;
    command->Addr[i] = static_cast<UINT8>(part);
  }
  UINT32 port;
  if (!TakeNumber(&text, ' ', 65535, &port) || !TakeNumber(&text, '\0', SamplePatternBytes(), &command->Length))
    return false;
  command->Port = static_cast<UINT16>(port);
  // Set last: a line refused halfway may leave address bytes behind, but Kind stays
  // SAMPLE_COMMAND_NONE.
  command->Kind = SAMPLE_COMMAND_UDP_SEND;
  return true;
}

void PrintPools()
{
  DebugLinesPrintf("pools: in use %lu, at start %lu\n", static_cast<unsigned long>(ZM740NET_PoolEntriesInUse()),
                   static_cast<unsigned long>(PoolsAtStart));
}

}  // namespace

extern "C" UINT8 SampleCommandParse(const char *line, SampleCommand *command)
{
  memset(command, 0, sizeof *command);
  for (const Word &word : kWords) {
    if (strcmp(line, word.name) == 0) return command->Kind = word.kind;
  }
  if (strncmp(line, kUdpSend, sizeof kUdpSend - 1) == 0) {
    if (ParseUdpSend(line + sizeof kUdpSend - 1, command)) return command->Kind;
    DebugLinesPrintf("'%s': udp-send A.B.C.D PORT LEN, LEN at most %lu\n", line,
                     static_cast<unsigned long>(SamplePatternBytes()));
    return command->Kind = SAMPLE_COMMAND_NONE;
  }
  DebugLinesPrintf("unknown command '%s'\n", line);
  return SAMPLE_COMMAND_NONE;
}

extern "C" void SampleCommandRun(const SampleCommand *command)
{
  switch (command->Kind) {
    case SAMPLE_COMMAND_DISCONNECT:
      SampleDisconnectAll();
      break;
    case SAMPLE_COMMAND_RESET:
      SampleResetAll();
      break;
    case SAMPLE_COMMAND_UDP_SEND:
      SampleUdpSend(command->Addr, command->Port, command->Length);
      break;
    case SAMPLE_COMMAND_POOLS:
      PrintPools();
      break;
    default:
      break;
  }
}

extern "C" void SamplePoolsNoteStart(void)
{
  PoolsAtStart = ZM740NET_PoolEntriesInUse();
}

extern "C" void SampleFinish(void (*idle)(void))
{
  const UINT32 start = LocalTime;
  while (ZM740NET_PoolEntriesInUse() != PoolsAtStart && LocalTime - start < kSettleMs) {
    if (!SamplePass() && idle != nullptr) idle();
  }
  // The last line must not be dropped: the queue is emptied first.
  DebugLinesFlush();
  PrintPools();
  DebugLinesFlush();
}
