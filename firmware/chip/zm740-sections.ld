/* The sections of a chip image, the same wherever its flash region starts
 * (zm740-chip.ld: at 0 on its own; zm740-app.ld: in the application slot
 * behind the IAP stub): code, constants and the load image of .data in
 * FLASH; .data, .bss, the C library's small heap and the stacks of the five
 * modes in RAM. */

/* Bytes per stack, 8-byte multiples. Deepest use of the sample measured on
 * the emulated chip under the image-mode network cases (bench/bench_stacks.sh:
 * echo, many connections, send, UDP, a PHY change, a SYN flood, churn):
 * IRQ, the Ethernet handler, 152 bytes; FIQ, the tick, 32 (the entry's six
 * words and the handler's two); abort and undefined only stop: 0. IRQ and
 * FIQ get at least twice their deepest, rounded up to 64 bytes: the cases
 * miss some of the handler's paths (a bus error, a lost frame) and another
 * compiler's inlining moves frames. SVC runs main and everything it calls
 * (lwIP, printf), 976 bytes deep (UDP echo): it takes the RAM left below
 * the stack map at the top (StackMap.h), at least SVC_STACK_MIN_BYTES, half
 * as much again, for main's paths the cases miss (a printf from deep in a
 * callback). The sample firmware leaves about 3 KiB of RAM for all of this
 * (firmware/sample/SamplePlan.h). */
IRQ_STACK_BYTES = 320;
FIQ_STACK_BYTES = 64;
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
    __stacks_start = .;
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

  /* The stack map (StackMap.h; its size from Startup.S) ends RAM. */
  __stack_map = ORIGIN(RAM) + LENGTH(RAM) - __stack_map_bytes;
  __svc_stack_top = __stack_map;
}

ASSERT(__svc_stack_top - __svc_stack_limit >= SVC_STACK_MIN_BYTES, "RAM left for the main stack is below SVC_STACK_MIN_BYTES")
