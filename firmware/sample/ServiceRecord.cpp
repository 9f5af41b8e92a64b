#include "ServiceRecord.h"

#include "RecordWords.h"

namespace {

enum Word : unsigned { kMarker, kFlags, kRing, kConnectAddr, kConnectPort, kKeepIdle, kKeepInterval, kKeepCount, kSum };
static_assert(4 * (kSum + 1) == SERVICE_RECORD_BYTES, "the words and the checksum fill the record");

UINT8 Flag(UINT32 flags, UINT32 flag)
{
  return (flags & flag) != 0 ? 1 : 0;
}

UINT32 FlagIf(UINT8 on, UINT32 flag)
{
  return on ? flag : 0;
}

}  // namespace

extern "C" void ServiceRecordDefaults(SampleSettings *settings)
{
  settings->Ping = 1;
  settings->ZeroCopy = 0;
  settings->BaselineLwip = 0;
  settings->Connect = 0;
  for (unsigned i = 0; i < 4; ++i) settings->ConnectAddr[i] = 0;
  settings->ConnectPort = 0;
  settings->KeepAlive = 0;
  settings->KeepIdleMs = 0;
  settings->KeepIntervalMs = 0;
  settings->KeepCount = 0;
  settings->RingBytes = SAMPLE_RING_MAX;
}

extern "C" UINT8 ServiceRecordParse(const UINT8 *record, SampleSettings *settings)
{
  if (RecordWord(record, kMarker) != SERVICE_RECORD_MARKER || !RecordChecksumHolds(record, kSum)) {
    ServiceRecordDefaults(settings);
    return 0;
  }
  const UINT32 ring = RecordWord(record, kRing);
  const UINT32 port = RecordWord(record, kConnectPort);
  if (ring < 1 || ring > SAMPLE_RING_MAX || port > 0xFFFF) {
    ServiceRecordDefaults(settings);
    return 0;
  }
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

extern "C" void ServiceRecordWrite(UINT8 *record, const SampleSettings *settings)
{
  RecordPutWord(record, kMarker, SERVICE_RECORD_MARKER);
  RecordPutWord(record, kFlags,
                FlagIf(!settings->Ping, SERVICE_RECORD_NO_PING) | FlagIf(settings->ZeroCopy, SERVICE_RECORD_ZERO_COPY) |
                    FlagIf(settings->BaselineLwip, SERVICE_RECORD_BASELINE) |
                    FlagIf(settings->Connect, SERVICE_RECORD_CONNECT) |
                    FlagIf(settings->KeepAlive, SERVICE_RECORD_KEEP_ALIVE));
  RecordPutWord(record, kRing, settings->RingBytes);
  for (unsigned i = 0; i < 4; ++i) record[4 * kConnectAddr + i] = settings->ConnectAddr[i];
  RecordPutWord(record, kConnectPort, settings->ConnectPort);
  RecordPutWord(record, kKeepIdle, settings->KeepIdleMs);
  RecordPutWord(record, kKeepInterval, settings->KeepIntervalMs);
  RecordPutWord(record, kKeepCount, settings->KeepCount);
  RecordPutWord(record, kSum, RecordChecksum(record, kSum));
}
