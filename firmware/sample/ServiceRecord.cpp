#include "ServiceRecord.h"

#include "RecordWords.h"

namespace {

enum Word : unsigned { kMarker, kFlags, kRing, kConnectAddr, kConnectPort, kKeepIdle, kKeepInterval, kKeepCount, kSum };

UINT8 Flag(UINT32 flags, UINT32 flag)
{
  return (flags & flag) != 0 ? 1 : 0;
}

}  // namespace

extern "C" UINT8 ServiceRecordParse(const UINT8 *record, SampleSettings *settings)
{
  const UINT32 ring = RecordWord(record, kRing);
  const UINT32 port = RecordWord(record, kConnectPort);
  if (RecordWord(record, kMarker) != SERVICE_RECORD_MARKER || !RecordChecksumHolds(record, kSum) ||
      ring < 1 || ring > SAMPLE_RING_MAX || port > 0xFFFF)
    return 0;
  const UINT32 flags = RecordWord(record, kFlags);
  settings->Ping = !Flag(flags, SERVICE_RECORD_NO_PING);
  settings->ZeroCopy = Flag(flags, SERVICE_RECORD_ZERO_COPY);
  settings->BaselineLwip = Flag(flags, SERVICE_RECORD_BASELINE);
  settings->Connect = Flag(flags, SERVICE_RECORD_CONNECT);
  for (unsigned i = 0; i < 4; ++i) settings->ConnectAddr[i] = record[4 * kConnectAddr + i];
  settings->ConnectPort = static_cast<UINT16>(port);
  settings->KeepAlive = Flag(flags, SERVICE_RECORD_KEEP_ALIVE);
  settings->KeepIdleMs = RecordWord(record, kKeepIdle);
  settings->KeepIntervalMs = RecordWord(record, kKeepInterval);
  settings->KeepCount = RecordWord(record, kKeepCount);
  settings->RingBytes = ring;
  return 1;
}
