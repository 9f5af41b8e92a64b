/* The IAP stub's main: checks the application slot, says on UART1 what it
 * found, and answers where the reset code goes on. No C library: a few
 * hundred bytes of code. */
#include "Debug.h"
#include "IapCheck.h"

// Absolute symbols of the linker script: their addresses are the values.
extern "C" const UINT32 APP_SLOT[];
extern "C" const UINT32 LIB_SLOT[];

namespace {

void Say(const char *text)
{
  while (*text != '\0') fputc(*text++, nullptr);
}

// At least `width` digits, zeros in front.
void SayNumber(UINT32 value, UINT32 base, UINT32 width)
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

}  // namespace

// Called once by the reset code, SVC mode, interrupts masked. Returns the
// application's reset vector to enter in ARM state, or 0 to stay halted.
extern "C" UINT32 IapCheckApplication(void)
{
  Uart_Debug_Init();
  const UINT32 slot = reinterpret_cast<UINT32>(APP_SLOT);
  const UINT32 slotBytes = reinterpret_cast<UINT32>(LIB_SLOT) - slot;
  UINT32 imageBytes = 0;
  const UINT8 result = IapCheckSlot(APP_SLOT, slotBytes, &imageBytes);
  Say("IAP: 0x");
  SayNumber(slot, 16, 8);
  Say(": ");
  Say(IapCheckText(result));
  if (result != IAP_APP_GOOD) {
    Say(", halted\n");
    return 0;
  }
  Say(", ");
  SayNumber(imageBytes, 10, 1);
  Say(" bytes: starting it\n");
  return slot;
}
