/* The IAP boot loader's main: copies a pending upgrade from the staging slot
 * into the application slot, checks the application slot, says on UART1 what
 * it found, and answers where the reset code goes on. No C library. */
#include "Debug.h"
#include "IapCheck.h"
#include "IapSay.h"
#include "IapUpgrade.h"

// Absolute symbols of the linker script: their addresses are the values.
extern "C" const UINT32 APP_SLOT[];
extern "C" const UINT32 LIB_SLOT[];

// Called once by the reset code, SVC mode, interrupts masked. Returns the
// application's reset vector to enter in ARM state, or 0 to stay halted.
extern "C" UINT32 IapCheckApplication(void)
{
  Uart_Debug_Init();
  const UINT32 slot = reinterpret_cast<UINT32>(APP_SLOT);
  const UINT32 slotBytes = reinterpret_cast<UINT32>(LIB_SLOT) - slot;
  IapUpgradeIfPending(slot, slotBytes);
  UINT32 imageBytes = 0;
  const UINT8 result = IapCheckSlot(APP_SLOT, slotBytes, &imageBytes);
  IapSay("IAP: 0x");
  IapSayNumber(slot, 16, 8);
  IapSay(": ");
  IapSay(IapCheckText(result));
  if (result != IAP_APP_GOOD) {
    IapSay(", halted\n");
    return 0;
  }
  IapSay(", ");
  IapSayNumber(imageBytes, 10, 1);
  IapSay(" bytes: starting it\n");
  return slot;
}
