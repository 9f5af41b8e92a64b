#include "IapSay.h"

#include "Debug.h"

void IapSay(const char *text)
{
  while (*text != '\0') fputc(*text++, nullptr);
}

void IapSayNumber(UINT32 value, UINT32 base, UINT32 width)
{
  char digits[32];
  UINT32 count = 0;
  do {
    const UINT32 digit = value % base;
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    value /= base;
  } while (value != 0);
  for (UINT32 pad = count; pad < width; ++pad) fputc('0', nullptr);
  while (count != 0) fputc(digits[--count], nullptr);
}
