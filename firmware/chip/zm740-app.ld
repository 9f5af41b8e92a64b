/* The application behind the IAP stub: linked to run in its slot, its
 * vectors at APP_SLOT (the stub forwards every exception there) and its seal
 * right after them, which the stub checks before it starts the application.
 * Link with -L for this folder (the INCLUDEs). */

INCLUDE zm740-slots.ld

ENTRY(Vectors)

MEMORY
{
  FLASH  (rx)  : ORIGIN = APP_SLOT, LENGTH = LIB_SLOT - APP_SLOT
  RECORD (r)   : ORIGIN = LIB_SLOT, LENGTH = LIB_END - LIB_SLOT
  RAM    (rwx) : ORIGIN = RAM_BASE, LENGTH = RAM_BYTES
}

INCLUDE zm740-sections.ld

ASSERT(Vectors == APP_SLOT, "the application's vectors must sit at the start of its slot")
ASSERT(__app_seal == APP_SLOT + 0x40, "the IAP stub looks for the seal 0x40 bytes into the slot")
