#include "IsnSecretRecord.h"

#include "RecordWords.h"

#include <string.h>

namespace {

constexpr unsigned kSecretWord = 1;
constexpr unsigned kWordsSummed = kSecretWord + ISN_SECRET_BYTES / 4;  // then the checksum

static_assert(4 * (kWordsSummed + 1) == ISN_SECRET_RECORD_BYTES, "marker, secret and checksum fill the extension");

}  // namespace

extern "C" UINT8 IsnSecretRecordParse(const UINT8 *record, UINT8 secret[ISN_SECRET_BYTES])
{
  if (RecordWord(record, 0) != ISN_SECRET_RECORD_MARKER || !RecordChecksumHolds(record, kWordsSummed)) {
    memset(secret, 0, ISN_SECRET_BYTES);
    return 0;
  }
  memcpy(secret, record + 4 * kSecretWord, ISN_SECRET_BYTES);
  return 1;
}

extern "C" void IsnSecretRecordWrite(UINT8 *record, const UINT8 secret[ISN_SECRET_BYTES])
{
  RecordPutWord(record, 0, ISN_SECRET_RECORD_MARKER);
  memcpy(record + 4 * kSecretWord, secret, ISN_SECRET_BYTES);
  RecordPutWord(record, kWordsSummed, RecordChecksum(record, kWordsSummed));
}
