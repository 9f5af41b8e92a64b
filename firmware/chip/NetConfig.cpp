/* The configuration record's rules: marker, checksum, defaults; read and written. */
#include "NetConfig.h"

#include "RecordWords.h"

#include <stddef.h>
#include <string.h>

namespace {

constexpr unsigned kWordsSummed = 6;  // words 0-5; word 6 is the checksum
constexpr UINT8 kErasedByte = 0xFF;
static_assert(4 * (kWordsSummed + 1) == NET_CONFIG_RECORD_BYTES, "marker, fields and checksum fill the record");
// The fields lie in the record as in NetConfig, from NET_CONFIG_AT_IP on:
// one copy each way.
static_assert(offsetof(NetConfig, Mask) == NET_CONFIG_AT_MASK - NET_CONFIG_AT_IP &&
                  offsetof(NetConfig, Gateway) == NET_CONFIG_AT_GATEWAY - NET_CONFIG_AT_IP &&
                  offsetof(NetConfig, Mac) == NET_CONFIG_AT_MAC - NET_CONFIG_AT_IP,
              "the record's fields in NetConfig's order");
static_assert(NET_CONFIG_AT_IP + sizeof(NetConfig) <= NET_CONFIG_AT_CHECKSUM, "the fields end before the checksum");

// A single byte other than 0xFF makes this false, and the record then goes on to the marker check.
bool Erased(const UINT8 *record)
{
  for (unsigned i = 0; i < NET_CONFIG_RECORD_BYTES; ++i)
    if (record[i] != kErasedByte) return false;
  return true;
}

UINT8 Defaults(NetConfig *config, UINT8 reason)
{
  *config = NetConfigDefaults;
  return reason;
}

}  // namespace

extern "C" const NetConfig NetConfigDefaults = {
    {192, 168, 1, 200},
    {255, 255, 255, 0},
    {192, 168, 1, 1},
    {0x02, 0x00, 0x5A, 0x4D, 0x07, 0x40},
};

extern "C" UINT8 NetConfigParse(const UINT8 *record, NetConfig *config)
{
  if (Erased(record)) return Defaults(config, NET_CONFIG_ERASED);
  if (RecordWord(record, 0) != NET_CONFIG_MARKER) return Defaults(config, NET_CONFIG_BAD_MARKER);
  if (!RecordChecksumHolds(record, kWordsSummed)) return Defaults(config, NET_CONFIG_BAD_CHECKSUM);
  memcpy(config, record + NET_CONFIG_AT_IP, sizeof *config);
  return NET_CONFIG_FROM_RECORD;
}

extern "C" void NetConfigWrite(UINT8 *record, const NetConfig *config)
{
  memset(record, 0, NET_CONFIG_RECORD_BYTES);
  RecordPutWord(record, 0, NET_CONFIG_MARKER);
  memcpy(record + NET_CONFIG_AT_IP, config, sizeof *config);
  RecordPutWord(record, kWordsSummed, RecordChecksum(record, kWordsSummed));
}

extern "C" const char *NetConfigSourceText(UINT8 source)
{
  switch (source) {
    case NET_CONFIG_FROM_RECORD:
      return "configuration record";
    case NET_CONFIG_ERASED:
      return "defaults, no configuration record (erased)";
    case NET_CONFIG_BAD_MARKER:
      return "defaults, configuration record has a bad marker";
    case NET_CONFIG_BAD_CHECKSUM:
      return "defaults, configuration record has a bad checksum";
    default:
      return "defaults";
  }
}
