/* The sections of a chip image, the same wherever its flash region starts
 * (zm740-chip.ld: at 0 on its own; zm740-app.ld: in the application slot
 * behind the IAP stub): code, constants and the load image of .data in
 * FLASH; .data, .bss, the C library's small heap and the stacks of the five
 * modes in RAM. */

/* Bytes per stack, 8-byte multiples. IRQ runs the Ethernet handler (64
 * bytes deep for a PHY change), FIQ the tick (32 bytes); abort and undefined
 * only stop. SVC runs main and everything it calls (lwIP, printf): it takes
 * the RAM left at the top, at least SVC_STACK_MIN_BYTES. The sample firmware
 * leaves about 3 KiB of RAM for all of this (firmware/sample/SamplePlan.h). */
IRQ_STACK_BYTES = 384;
FIQ_STACK_BYTES = 128;
ABT_STACK_BYTES = 16;
UND_STACK_BYTES = 16;
SVC_STACK_MIN_BYTES = 1536;

/* The C library's stdio streams and rand() state (see Syscalls.cpp): 468
 * bytes taken at start, nothing after. */
HEAP_BYTES = 512;

SECTIONS
{
  /* An image started by the IAP stub carries its seal after its vectors. */
  .vectors ORIGIN(FLASH) :
  {
    KEEP(*(.vectors))
    . = ALIGN(16);
    __app_seal = .;
    KEEP(*(.app_seal))
  } > FLASH

  .text :
  {
    *(.text .text.*)
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
  } > FLASH

  .rodata :
  {
    *(.rodata .rodata.*)
  } > FLASH

  .ARM.extab :
  {
    *(.ARM.extab .ARM.extab.*)
  } > FLASH

  .ARM.exidx :
  {
    *(.ARM.exidx .ARM.exidx.*)
  } > FLASH

  .init_array :
  {
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(.preinit_array))
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  } > FLASH

  /* .ramfunc: code that runs while the flash cannot be read (BoardFlash.cpp),
   * copied with .data. */
  .data : ALIGN(4)
  {
    __data_start = .;
    *(.data .data.*)
    *(.ramfunc .ramfunc.*)
    . = ALIGN(4);
    __data_end = .;
  } > RAM AT > FLASH
  __data_load = LOADADDR(.data);
  /* What a programmer writes: from the vectors to the end of .data's load image. */
  __image_bytes = __data_load + SIZEOF(.data) - ORIGIN(FLASH);

  .bss (NOLOAD) : ALIGN(4)
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  } > RAM

  .heap (NOLOAD) : ALIGN(8)
  {
    __heap_start = .;
    . += HEAP_BYTES;
    __heap_end = .;
  } > RAM

  .stacks (NOLOAD) : ALIGN(8)
  {
    . += UND_STACK_BYTES;
    __und_stack_top = .;
    . += ABT_STACK_BYTES;
    __abt_stack_top = .;
    . += FIQ_STACK_BYTES;
    __fiq_stack_top = .;
    . += IRQ_STACK_BYTES;
    __irq_stack_top = .;
    __svc_stack_limit = .;
  } > RAM

  __svc_stack_top = ORIGIN(RAM) + LENGTH(RAM);
}

ASSERT(__svc_stack_top - __svc_stack_limit >= SVC_STACK_MIN_BYTES, "RAM left for the main stack is below SVC_STACK_MIN_BYTES")
