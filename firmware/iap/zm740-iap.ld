/* The IAP boot loader: at 0 with the vectors, no larger than its slot, no
 * data of its own (nothing to clear at reset); only the flash routine that
 * must run from RAM (.ramfunc) is copied there at reset. Its stack at the top
 * of RAM, which the application takes over when it starts. Link with -L for
 * firmware/chip (zm740-slots.ld). */

INCLUDE zm740-slots.ld

ENTRY(IapVectors)

MEMORY
{
  FLASH (rx)  : ORIGIN = IAP_SLOT, LENGTH = APP_SLOT - IAP_SLOT
  RAM   (rwx) : ORIGIN = RAM_BASE, LENGTH = RAM_BYTES
}

SECTIONS
{
  .vectors ORIGIN(FLASH) : { KEEP(*(.vectors)) } > FLASH
  .text : { *(.text .text.*) *(.glue_7 .glue_7t .v4_bx) } > FLASH
  .rodata : { *(.rodata .rodata.*) } > FLASH
  .ramfunc : ALIGN(4) { __ramfunc_start = .; *(.ramfunc .ramfunc.*) . = ALIGN(4); __ramfunc_end = .; } > RAM AT > FLASH
  __ramfunc_load = LOADADDR(.ramfunc);
  .data : { *(.data .data.*) } > RAM AT > FLASH
  .bss (NOLOAD) : { *(.bss .bss.* COMMON) } > RAM
  /DISCARD/ : { *(.ARM.exidx .ARM.exidx.* .ARM.extab .ARM.extab.*) }
  __iap_stack_top = ORIGIN(RAM) + LENGTH(RAM);
}

ASSERT(IapVectors == 0, "the IAP stub's vectors must sit at address 0")
ASSERT(SIZEOF(.data) == 0 && SIZEOF(.bss) == 0, "the IAP boot loader keeps no data: its reset code copies only .ramfunc")
