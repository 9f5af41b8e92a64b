#include "IapStage.h"

#include "IapCheck.h"
#include "StagingSlot.h"

namespace {

// The upgrade image's header (upgen): marker, version, big-endian length
// and byte sum of the image from flash address 0.
constexpr UINT8 kMarker[2] = {0xAA, 0xBB};
constexpr UINT32 kMajorOffset = 2;
constexpr UINT32 kMinorOffset = 3;
constexpr UINT32 kLengthOffset = 4;
constexpr UINT32 kSumOffset = 8;

UINT32 BigEndianAt(const UINT8 *bytes)
{
  return (UINT32{bytes[0]} << 24) | (UINT32{bytes[1]} << 16) | (UINT32{bytes[2]} << 8) | bytes[3];
}

UINT32 WordAt(const UINT8 *bytes)
{
  return *reinterpret_cast<const UINT32 *>(bytes);
}

// Bytes below the application slot are zero: they add nothing.
UINT32 ByteSum(const UINT32 *image, UINT32 bytes)
{
  const UINT8 *at = reinterpret_cast<const UINT8 *>(image);
  UINT32 sum = 0;
  for (UINT32 i = 0; i < bytes; ++i) sum += at[i];
  return sum;
}

}  // namespace

UINT8 IapCheckStage(const UINT8 *state, const UINT32 *image, UINT32 appSlot, UINT32 appSlotBytes, IapStaged *staged)
{
  const UINT8 *header = state + STAGE_HEADER_OFFSET;
  staged->major = staged->minor = 0;
  staged->bytes = 0;
  staged->sealResult = IAP_APP_GOOD;
  if (header[0] != kMarker[0] || header[1] != kMarker[1] || WordAt(state + STAGE_PENDING_OFFSET) != STAGE_PENDING ||
      WordAt(state + STAGE_DONE_OFFSET) == STAGE_DONE)
    return IAP_STAGE_NONE;
  staged->major = header[kMajorOffset];
  staged->minor = header[kMinorOffset];
  const UINT32 length = BigEndianAt(header + kLengthOffset);
  staged->bytes = length > appSlot ? length - appSlot : 0;
  const UINT32 room = appSlotBytes < STAGE_IMAGE_BYTES ? appSlotBytes : STAGE_IMAGE_BYTES;
  if (staged->bytes == 0 || staged->bytes % 4 != 0 || staged->bytes > room) return IAP_STAGE_BAD_LENGTH;
  if (ByteSum(image, staged->bytes) != BigEndianAt(header + kSumOffset)) return IAP_STAGE_BAD_SUM;
  UINT32 sealedBytes = 0;
  staged->sealResult = IapCheckSlot(image, staged->bytes, &sealedBytes);
  return staged->sealResult == IAP_APP_GOOD ? IAP_STAGE_GOOD : IAP_STAGE_BAD_SEAL;
}

const char *IapStageText(const IapStaged *staged, UINT8 result)
{
  switch (result) {
    case IAP_STAGE_BAD_LENGTH:
      return "its length does not fit the application slot";
    case IAP_STAGE_BAD_SUM:
      return "its byte sum is not the header's";
    case IAP_STAGE_BAD_SEAL:
      return IapCheckText(staged->sealResult);
    default:
      return "";
  }
}
