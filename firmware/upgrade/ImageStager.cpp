#include "ImageStager.h"

#include "ApplicationSlot.h"
#include "IapCheck.h"
#include "SlotWriter.h"
#include "StagingSlot.h"
#include "TftpPacket.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr UINT32 kLongestImage = APPLICATION_SLOT_END;
static_assert(kLongestImage - APPLICATION_SLOT <= STAGE_IMAGE_BYTES, "the staging slot holds a whole application");

struct Upload {
  UINT8 header[UPGRADE_HEADER_BYTES];
  UINT32 expectedUpload; /* tsize, 0 when not given */
  UINT32 taken; /* upload bytes so far, header included */
  UINT32 imageBytes; /* the header's length */
  UINT32 expectedSum;
  UINT32 sum;
};

Upload State;

bool Refuse(StageRefusal *why, UINT8 code, const char *format, unsigned long a, unsigned long b = 0)
{
  why->code = code;
  snprintf(why->text, sizeof why->text, format, a, b);
  return false;
}

bool RefuseFlash(StageRefusal *why)
{
  const SlotFailed failed = SlotFailure();
  return Refuse(
      why, kTftpNotDefined,
      failed.erasing ? "cannot erase the staging slot at 0x%08lX" : "cannot program the staging slot at 0x%08lX",
      failed.address);
}

bool CheckHeader(StageRefusal *why)
{
  const UINT8 *h = State.header;
  if (!UpgradeHeaderMarked(h)) {
    return Refuse(why, kTftpNotDefined, "not an upgrade image: marker %02lX %02lX, expected AA BB", h[0], h[1]);
  }
  State.imageBytes = UpgradeHeaderLength(h);
  State.expectedSum = UpgradeHeaderSum(h);
  if (State.imageBytes <= APPLICATION_SLOT) {
    return Refuse(why, kTftpNotDefined, "image length %lu does not reach past the application slot's start 0x%05lX",
                  State.imageBytes, APPLICATION_SLOT);
  }
  if (State.imageBytes > kLongestImage) {
    return Refuse(why, kTftpDiskFull, "image length %lu runs past the application slot's end 0x%05lX", State.imageBytes,
                  kLongestImage);
  }
  // The boot loader copies and checks whole words only.
  if ((State.imageBytes - APPLICATION_SLOT) % 4 != 0) {
    return Refuse(why, kTftpNotDefined, "image length %lu: the application's part not a whole number of words",
                  State.imageBytes);
  }
  const UINT32 upload = UPGRADE_HEADER_BYTES + State.imageBytes;
  if (State.expectedUpload != 0 && State.expectedUpload != upload) {
    return Refuse(why, kTftpNotDefined, "tsize %lu disagrees with the header's %lu bytes", State.expectedUpload,
                  upload);
  }
  return true;
}

bool TakeHeader(const UINT8 *data, UINT32 length, StageRefusal *why)
{
  memcpy(State.header + State.taken, data, length);
  State.taken += length;
  if (State.taken < UPGRADE_HEADER_BYTES) return true;
  if (!CheckHeader(why)) return false;
  return SlotBegin(State.header) || RefuseFlash(why);
}

/* Below the application slot: zero, not staged. */
bool TakeZeros(const UINT8 *data, UINT32 length, UINT32 imageAt, StageRefusal *why)
{
  for (UINT32 i = 0; i < length; ++i) {
    if (data[i] != 0) {
      return Refuse(why, kTftpNotDefined, "image byte 0x%05lX is 0x%02lX: below the application slot all must be 0",
                    imageAt + i, data[i]);
    }
  }
  State.taken += length;
  return true;
}

bool TakeImage(const UINT8 *data, UINT32 length, StageRefusal *why)
{
  for (UINT32 i = 0; i < length; ++i) State.sum += data[i];
  State.taken += length;
  return SlotWrite(data, length) || RefuseFlash(why);
}

}  // namespace

UINT32 StageLongestUpload()
{
  return UPGRADE_HEADER_BYTES + kLongestImage;
}

void StageBegin(UINT32 expectedUpload)
{
  State = Upload{};
  State.expectedUpload = expectedUpload;
}

bool StageBytes(const UINT8 *data, UINT32 length, StageRefusal *why)
{
  while (length != 0) {
    UINT32 piece;
    bool taken;
    if (State.taken < UPGRADE_HEADER_BYTES) {
      piece = UPGRADE_HEADER_BYTES - State.taken;
      if (piece > length) piece = length;
      taken = TakeHeader(data, piece, why);
    } else {
      const UINT32 imageAt = State.taken - UPGRADE_HEADER_BYTES;
      if (imageAt == State.imageBytes) {
        return Refuse(why, kTftpNotDefined, "more data than the header's image length %lu", State.imageBytes);
      }
      const UINT32 boundary = imageAt < APPLICATION_SLOT ? APPLICATION_SLOT : State.imageBytes;
      piece = boundary - imageAt;
      if (piece > length) piece = length;
      taken = imageAt < APPLICATION_SLOT ? TakeZeros(data, piece, imageAt, why) : TakeImage(data, piece, why);
    }
    if (!taken) return false;
    data += piece;
    length -= piece;
  }
  return true;
}

bool StageFinish(StageRefusal *why)
{
  if (State.taken < UPGRADE_HEADER_BYTES) {
    return Refuse(why, kTftpNotDefined, "upload ended after %lu bytes, inside the %lu-byte header", State.taken,
                  UPGRADE_HEADER_BYTES);
  }
  const UINT32 imageTaken = State.taken - UPGRADE_HEADER_BYTES;
  if (imageTaken < State.imageBytes) {
    return Refuse(why, kTftpNotDefined, "upload ended after %lu image bytes, the header says %lu", imageTaken,
                  State.imageBytes);
  }
  if (State.sum != State.expectedSum) {
    return Refuse(why, kTftpNotDefined, "image byte sum 0x%08lX, the header says 0x%08lX", State.sum,
                  State.expectedSum);
  }
  // The boot loader's own check of what it would copy, over the flash as
  // programmed: what it would refuse is not marked pending.
  const UINT32 appBytes = State.imageBytes - APPLICATION_SLOT;
  UINT32 sealedBytes = 0;
  if (IapCheckSlot(static_cast<const UINT32 *>(BoardFlashAt(STAGE_IMAGE)), appBytes, &sealedBytes) != IAP_APP_GOOD) {
    return Refuse(why, kTftpNotDefined, "the application's seal does not check: not staged", 0);
  }
  return SlotMarkPending() || RefuseFlash(why);
}

UINT8 StagedMajor()
{
  return State.header[UPGRADE_MAJOR_OFFSET];
}

UINT8 StagedMinor()
{
  return State.header[UPGRADE_MINOR_OFFSET];
}
