/* The configuration record's rules: marker, checksum, defaults. */
#include "NetConfig.h"

#include "RecordWords.h"

#include <string.h>

namespace {

constexpr unsigned kWordsSummed = 6;  // words 0-5; word 6 is the checksum
constexpr UINT8 kErasedByte = 0xFF;

const NetConfig kDefaults = {
  {192, 168, 1, 200},
  {255, 255, 255, 0},
  {192, 168, 1, 1},
  {0x02, 0x00, 0x5A, 0x4D, 0x07, 0x40},
};

// A single byte other than 0xFF makes this false, and the record then goes on to the marker check.
bool Erased(const UINT8 *record)
{
  for (unsigned i = 0; i < NET_CONFIG_RECORD_BYTES; ++i)
    if (record[i] != kErasedByte) return false;
  return true;
}

// Passes the reason through so that a failed check can fill the settings and return in one
// statement.
UINT8 Defaults(NetConfig *config, UINT8 reason)
{
  *config = kDefaults;
  return reason;
}

}  // namespace

extern "C" UINT8 NetConfigParse(const UINT8 *record, NetConfig *config)
{
  // This test comes first because an erased record would also fail the marker check and be
  // reported as a bad marker.
  if (Erased(record)) return Defaults(config, NET_CONFIG_ERASED);
  if (RecordWord(record, 0) != NET_CONFIG_MARKER) return Defaults(config, NET_CONFIG_BAD_MARKER);
  if (!RecordChecksumHolds(record, kWordsSummed)) return Defaults(config, NET_CONFIG_BAD_CHECKSUM);
  // Nothing is copied until every check holds, so settings never mix record and defaults. Bytes
  // 22-23 are not copied, yet they belong to word 5 and count in the checksum.
  memcpy(config->Ip, record + NET_CONFIG_AT_IP, sizeof config->Ip);
  memcpy(config->Mask, record + NET_CONFIG_AT_MASK, sizeof config->Mask);
  memcpy(config->Gateway, record + NET_CONFIG_AT_GATEWAY, sizeof config->Gateway);
  memcpy(config->Mac, record + NET_CONFIG_AT_MAC, sizeof config->Mac);
  return NET_CONFIG_FROM_RECORD;
}

extern "C" const char *NetConfigSourceText(UINT8 source)
{
  switch (source) {
  case NET_CONFIG_FROM_RECORD: return "configuration record";
  case NET_CONFIG_ERASED: return "defaults, no configuration record (erased)";
  case NET_CONFIG_BAD_MARKER: return "defaults, configuration record has a bad marker";
  case NET_CONFIG_BAD_CHECKSUM: return "defaults, configuration record has a bad checksum";
  default: return "defaults";
  }
}
