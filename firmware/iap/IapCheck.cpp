#include "IapCheck.h"

namespace {

constexpr UINT32 kSealWords = 3;
constexpr UINT32 kCrcWordOffset = IAP_SEAL_OFFSET + 8;

// The reflected polynomial's remainders of every nibble: 64 bytes of table
// where a byte table takes a kilobyte, the stub being a few hundred bytes.
const UINT32 kNibbleRemainders[16] = {0x00000000u, 0x105EC76Fu, 0x20BD8EDEu, 0x30E349B1u, 0x417B1DBCu, 0x5125DAD3u,
                                      0x61C69362u, 0x7198540Du, 0x82F63B78u, 0x92A8FC17u, 0xA24BB5A6u, 0xB21572C9u,
                                      0xC38D26C4u, 0xD3D3E1ABu, 0xE330A81Au, 0xF36E6F75u};

UINT32 CrcStep(UINT32 crc, UINT8 byte)
{
  crc ^= byte;
  crc = (crc >> 4) ^ kNibbleRemainders[crc & 0x0F];
  return (crc >> 4) ^ kNibbleRemainders[crc & 0x0F];
}

}  // namespace

UINT32 IapCrc32c(UINT32 crc, const UINT8 *data, UINT32 length)
{
  crc = ~crc;
  for (UINT32 i = 0; i < length; ++i) crc = CrcStep(crc, data[i]);
  return ~crc;
}

UINT8 IapCheckSlot(const UINT32 *slot, UINT32 slotBytes, UINT32 *imageBytes)
{
  const UINT32 *seal = slot + IAP_SEAL_OFFSET / 4;
  if (slotBytes < IAP_SEAL_OFFSET + kSealWords * 4 || seal[0] != IAP_SEAL_MARKER) return IAP_APP_NO_SEAL;
  const UINT32 bytes = seal[1];
  *imageBytes = bytes;
  if (bytes % 4 != 0 || bytes < IAP_SEAL_OFFSET + kSealWords * 4 || bytes > slotBytes) return IAP_APP_BAD_LENGTH;
  // The image around the seal's CRC word, which counts as zero.
  const UINT8 *image = reinterpret_cast<const UINT8 *>(slot);
  static const UINT8 kZeroWord[4] = {0, 0, 0, 0};
  UINT32 crc = IapCrc32c(0, image, kCrcWordOffset);
  crc = IapCrc32c(crc, kZeroWord, 4);
  crc = IapCrc32c(crc, image + kCrcWordOffset + 4, bytes - kCrcWordOffset - 4);
  return crc == seal[2] ? IAP_APP_GOOD : IAP_APP_BAD_CRC;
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
