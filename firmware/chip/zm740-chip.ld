/* An image that owns the whole chip: vectors at 0, everything up to the
 * library slot with the configuration record. Link with -L for this folder (the INCLUDEs). */

INCLUDE zm740-slots.ld

ENTRY(Vectors)

MEMORY
{
  FLASH  (rx)  : ORIGIN = 0, LENGTH = LIB_SLOT
  RECORD (r)   : ORIGIN = LIB_SLOT, LENGTH = LIB_END - LIB_SLOT
  RAM    (rwx) : ORIGIN = RAM_BASE, LENGTH = RAM_BYTES
}

INCLUDE zm740-sections.ld

ASSERT(Vectors == 0, "the vector table must sit at address 0")
