#include "IapCheck.h"

namespace {

constexpr UINT32 kSealWords = 3;

}  // namespace

UINT8 IapCheckSlot(const UINT32 *slot, UINT32 slotBytes, UINT32 *imageBytes)
{
  const UINT32 *seal = slot + IAP_SEAL_OFFSET / 4;
  if (slotBytes < IAP_SEAL_OFFSET + kSealWords * 4 || seal[0] != IAP_SEAL_MARKER) return IAP_APP_NO_SEAL;
  const UINT32 bytes = seal[1];
  *imageBytes = bytes;
  if (bytes % 4 != 0 || bytes < IAP_SEAL_OFFSET + kSealWords * 4 || bytes > slotBytes) return IAP_APP_BAD_LENGTH;
  UINT32 sum = 0;
  for (UINT32 word = 0; word < bytes / 4; ++word) sum += slot[word];
  return sum == 0 ? IAP_APP_GOOD : IAP_APP_BAD_SUM;
}

const char *IapCheckText(UINT8 result)
{
  switch (result) {
    case IAP_APP_GOOD:
      return "sealed";
    case IAP_APP_NO_SEAL:
      return "no application (no seal)";
    case IAP_APP_BAD_LENGTH:
      return "no application (its length does not fit the slot)";
    default:
      return "no application (damaged: its checksum is wrong)";
  }
}
