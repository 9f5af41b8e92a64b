#include "TftpPacket.h"

#include <stdio.h>
#include <string.h>

namespace {

void PutUint16(UINT8 *out, UINT16 value)
{
  out[0] = static_cast<UINT8>(value >> 8);
  out[1] = static_cast<UINT8>(value);
}

/* The NUL-terminated string at `at`, which must end before `end`; null when
 * it runs past. */
const char *StringAt(const UINT8 *at, const UINT8 *end, const UINT8 **next)
{
  const UINT8 *nul = static_cast<const UINT8 *>(memchr(at, 0, static_cast<size_t>(end - at)));
  if (nul == nullptr) return nullptr;
  *next = nul + 1;
  return reinterpret_cast<const char *>(at);
}

bool SameWordAnyCase(const char *text, const char *lowerWord)
{
  for (; *lowerWord != 0; ++text, ++lowerWord) {
    const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (c != *lowerWord) return false;
  }
  return *text == 0;
}

bool ParseDecimal(const char *text, UINT32 *value)
{
  if (*text == 0) return false;
  UINT32 result = 0;
  for (; *text != 0; ++text) {
    if (*text < '0' || *text > '9') return false;
    const UINT32 digit = static_cast<UINT32>(*text - '0');
    if (result > (0xFFFFFFFFu - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

UINT32 PutOption(UINT8 *out, const char *name, UINT32 value)
{
  const UINT32 nameBytes = static_cast<UINT32>(strlen(name)) + 1;
  memcpy(out, name, nameBytes);
  const int digits = snprintf(reinterpret_cast<char *>(out + nameBytes), 11, "%lu", static_cast<unsigned long>(value));
  return nameBytes + static_cast<UINT32>(digits) + 1;
}

}  // namespace

UINT16 TftpOpcodeOf(const UINT8 *packet, UINT32 length)
{
  return length < 2 ? 0 : static_cast<UINT16>(packet[0] << 8 | packet[1]);
}

UINT16 TftpBlockOf(const UINT8 *packet)
{
  return static_cast<UINT16>(packet[2] << 8 | packet[3]);
}

TftpParse TftpParseRequest(const UINT8 *packet, UINT32 length, TftpRequest *request)
{
  *request = TftpRequest{};
  request->opcode = TftpOpcodeOf(packet, length);
  if (request->opcode != kTftpRrq && request->opcode != kTftpWrq) return TftpParse::Malformed;
  const UINT8 *end = packet + length;
  const UINT8 *at = packet + 2;
  const char *fileName = StringAt(at, end, &at);
  const char *mode = fileName == nullptr ? nullptr : StringAt(at, end, &at);
  if (mode == nullptr || *fileName == 0) return TftpParse::Malformed;
  request->octet = SameWordAnyCase(mode, "octet");
  while (at < end) {
    const char *name = StringAt(at, end, &at);
    const char *value = name == nullptr ? nullptr : StringAt(at, end, &at);
    if (value == nullptr) return TftpParse::Malformed;
    if (SameWordAnyCase(name, "blksize")) {
      if (!ParseDecimal(value, &request->blockSize)) return TftpParse::BadOptionValue;
      request->hasBlockSize = true;
    } else if (SameWordAnyCase(name, "tsize")) {
      if (!ParseDecimal(value, &request->transferSize)) return TftpParse::BadOptionValue;
      request->hasTransferSize = true;
    }
  }
  return TftpParse::Ok;
}

UINT32 TftpBuildAck(UINT8 *out, UINT16 block)
{
  PutUint16(out, kTftpAck);
  PutUint16(out + 2, block);
  return kTftpHeaderBytes;
}

UINT32 TftpBuildOack(UINT8 *out, UINT32 blockSize, bool hasTransferSize, UINT32 transferSize)
{
  PutUint16(out, kTftpOack);
  UINT32 length = 2;
  if (blockSize != 0) length += PutOption(out + length, "blksize", blockSize);
  if (hasTransferSize) length += PutOption(out + length, "tsize", transferSize);
  return length;
}

UINT32 TftpBuildError(UINT8 *out, UINT32 room, UINT8 code, const char *message)
{
  PutUint16(out, kTftpError);
  PutUint16(out + 2, code);
  const UINT32 textRoom = room - kTftpHeaderBytes - 1;
  UINT32 textBytes = static_cast<UINT32>(strlen(message));
  if (textBytes > textRoom) textBytes = textRoom;
  memcpy(out + kTftpHeaderBytes, message, textBytes);
  out[kTftpHeaderBytes + textBytes] = 0;
  return kTftpHeaderBytes + textBytes + 1;
}
