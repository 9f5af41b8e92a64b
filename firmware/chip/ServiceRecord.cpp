#include "ServiceRecord.h"

namespace {

constexpr unsigned kWordsSummed = 8;

// The order is the record's layout. kSum, 8, is both the checksum's index and the count of words
// it covers.
enum Word : unsigned { kMarker, kFlags, kRing, kConnectAddr, kConnectPort, kKeepIdle, kKeepInterval, kKeepCount, kSum };

// Byte by byte: flash may hold the record at any address a caller gives.
UINT32 WordAt(const UINT8 *record, unsigned word)
{
  const UINT8 *bytes = record + 4 * word;
  return static_cast<UINT32>(bytes[0]) | static_cast<UINT32>(bytes[1]) << 8 | static_cast<UINT32>(bytes[2]) << 16 |
         static_cast<UINT32>(bytes[3]) << 24;
}

UINT8 Flag(UINT32 flags, UINT32 flag)
{
  return (flags & flag) != 0 ? 1 : 0;
}

}  // namespace

extern "C" UINT8 ServiceRecordParse(const UINT8 *record, SampleSettings *settings)
{
  UINT32 sum = 0;
  for (unsigned word = 0; word < kWordsSummed; ++word) sum += WordAt(record, word);
  const UINT32 ring = WordAt(record, kRing);
  const UINT32 port = WordAt(record, kConnectPort);
  if (WordAt(record, kMarker) != SERVICE_RECORD_MARKER || WordAt(record, kSum) != static_cast<UINT32>(~sum) ||
      ring < 1 || ring > SAMPLE_RING_MAX || port > 0xFFFF)
    return 0;
  const UINT32 flags = WordAt(record, kFlags);
  settings->Ping = !Flag(flags, SERVICE_RECORD_NO_PING);
  settings->ZeroCopy = Flag(flags, SERVICE_RECORD_ZERO_COPY);
  settings->BaselineLwip = Flag(flags, SERVICE_RECORD_BASELINE);
  settings->Connect = Flag(flags, SERVICE_RECORD_CONNECT);
  for (unsigned i = 0; i < 4; ++i) settings->ConnectAddr[i] = record[4 * kConnectAddr + i];
  settings->ConnectPort = static_cast<UINT16>(port);
  settings->KeepAlive = Flag(flags, SERVICE_RECORD_KEEP_ALIVE);
  settings->KeepIdleMs = WordAt(record, kKeepIdle);
  settings->KeepIntervalMs = WordAt(record, kKeepInterval);
  settings->KeepCount = WordAt(record, kKeepCount);
  settings->RingBytes = ring;
  return 1;
}
