@ The board's tick holds FIQ until acknowledged. FIQ counts itself and, with
@ ACK defined, acknowledges the tick; the Thumb main loop counts its passes
@ and halts once it has seen HALT_AFTER FIQs. Without the acknowledgement
@ FIQ is entered again as soon as it returns: the main loop never runs again.
#include "chip.h"
#define PASSES     0
#define FIQS       12
#define HALT_AFTER 3
        .syntax unified
        .arm
        .global _start
_start: b reset           @ 0x00
        b .               @ undefined
        b .               @ SWI
        b .               @ prefetch abort
        b .               @ data abort
        b .
        b .               @ 0x18: IRQ stays masked
fiq:    ldr r8, =RAM_BASE @ 0x1C: banked r8-r12 only
        ldr r9, [r8, #FIQS]
        add r9, r9, #1
        str r9, [r8, #FIQS]
#ifdef ACK
        ldr r8, =TICK_STATUS
        mov r9, #TICK_PENDING
        str r9, [r8]
#endif
        subs pc, lr, #4

reset:  msr cpsr_c, #(MODE_SYS | MASK_IRQ)
        ldr r0, =main + 1
        bx r0
        .ltorg

        .thumb
        .thumb_func
main:   ldr r7, =RAM_BASE
pass:   ldr r0, [r7, #PASSES]
        adds r0, #1
        str r0, [r7, #PASSES]
        ldr r0, [r7, #FIQS]
        cmp r0, #HALT_AFTER
        blo pass
        blx halt
        .ltorg

        .arm
        .align 2
halt:   msr cpsr_c, #(MODE_SYS | MASK_IRQ | MASK_FIQ)
        mcr p15, 0, r0, c7, c0, 4   @ waits for ever
