@ One fault per build (FAULT_...), always by the instruction at 0x100, in
@ Thumb code reached from the ARM reset code.
#include "chip.h"
#define FAULT_PC 0x100
        RESET_INTO_THUMB setup

        .thumb
        .thumb_func
setup:
#if defined(FAULT_READ_OUTSIDE)
        ldr r0, =0x00300000
#elif defined(FAULT_WRITE_OUTSIDE)
        ldr r0, =0x00600000
#elif defined(FAULT_WRITE_FLASH)
        ldr r0, =0x00001000
#elif defined(FAULT_FETCH_OUTSIDE)
        ldr r0, =0x00200001
#elif defined(FAULT_UNALIGNED_LDRH) || defined(FAULT_UNALIGNED_STRH)
        ldr r0, =RAM_BASE + 1
#elif defined(FAULT_UNALIGNED_LDR) || defined(FAULT_UNALIGNED_STR) || defined(FAULT_UNALIGNED_LDM)
        ldr r0, =RAM_BASE + 2
#endif
        movs r1, #0x5A
        b fault
        .ltorg

        .org FAULT_PC
fault:
#if defined(FAULT_READ_OUTSIDE)
        ldr r1, [r0]
#elif defined(FAULT_WRITE_OUTSIDE) || defined(FAULT_WRITE_FLASH)
        str r1, [r0]
#elif defined(FAULT_FETCH_OUTSIDE)
        bx r0
#elif defined(FAULT_UNALIGNED_LDR)
        ldr r1, [r0]
#elif defined(FAULT_UNALIGNED_STR)
        str r1, [r0]
#elif defined(FAULT_UNALIGNED_LDRH)
        ldrh r1, [r0]
#elif defined(FAULT_UNALIGNED_STRH)
        strh r1, [r0]
#elif defined(FAULT_UNALIGNED_LDM)
        ldmia r0!, {r1}
#endif
        b .
