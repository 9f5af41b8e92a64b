#include "IapStage.h"

#include "IapCheck.h"
#include "StagingSlot.h"
#include "UpgradeHeader.h"

namespace {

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
  if (!UpgradeHeaderMarked(header) || WordAt(state + STAGE_PENDING_OFFSET) != STAGE_PENDING ||
      WordAt(state + STAGE_DONE_OFFSET) == STAGE_DONE)
    return IAP_STAGE_NONE;
  staged->major = header[UPGRADE_MAJOR_OFFSET];
  staged->minor = header[UPGRADE_MINOR_OFFSET];
  const UINT32 length = UpgradeHeaderLength(header);
  staged->bytes = length > appSlot ? length - appSlot : 0;
  const UINT32 room = appSlotBytes < STAGE_IMAGE_BYTES ? appSlotBytes : STAGE_IMAGE_BYTES;
  if (staged->bytes == 0 || staged->bytes % 4 != 0 || staged->bytes > room) return IAP_STAGE_BAD_LENGTH;
  if (ByteSum(image, staged->bytes) != UpgradeHeaderSum(header)) return IAP_STAGE_BAD_SUM;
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
