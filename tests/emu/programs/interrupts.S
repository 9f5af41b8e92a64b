@ Thumb code in a loop whose every result depends on registers and flags
@ staying intact, while IRQs (the MAC's line) and FIQs (the tick) arrive at
@ random points. The handlers clobber what they may; the counters in RAM
@ say how many of each came and whether a pass ever went wrong.
@ With IDLE defined, the main loop only waits for interrupts (WFI).
#include "chip.h"
#define PASSES  0
#define BADS    4
#define IRQS    8
#define FIQS    12
#define LAST_R0 16
#define LAST_R1 20
#define LAST_R4 24
#define ROUNDS  1000
        .syntax unified
        .arm
        .global _start
_start: b reset           @ 0x00
        b .               @ undefined
        b .               @ SWI
        b .               @ prefetch abort
        b .               @ data abort
        b .
        b irq             @ 0x18
fiq:    ldr r8, =RAM_BASE @ 0x1C: banked r8-r12 only
        ldr r9, [r8, #FIQS]
        add r9, r9, #1
        str r9, [r8, #FIQS]
        mov r10, #0
        mov r11, #0
        mov r12, #0
        ldr r8, =TICK_STATUS
        mov r9, #TICK_PENDING
        str r9, [r8]      @ acknowledges
        movs r9, #0       @ flags too
        subs pc, lr, #4

irq:    stmfd sp!, {r0-r3, r12, lr}
        ldr r0, =MAC_STATUS
        ldr r1, [r0]      @ acknowledges
        ldr r0, =RAM_BASE
        ldr r1, [r0, #IRQS]
        add r1, r1, #1
        str r1, [r0, #IRQS]
        mov r2, #0
        mov r3, #0
        mov r12, #0
        cmn r0, r0        @ flags too
        ldmfd sp!, {r0-r3, r12, lr}
        subs pc, lr, #4

reset:  msr cpsr_c, #(MODE_IRQ | MASK_IRQ | MASK_FIQ)
        ldr sp, =RAM_END - 0x400
        msr cpsr_c, #(MODE_FIQ | MASK_IRQ | MASK_FIQ)
        ldr sp, =RAM_END - 0x800
        msr cpsr_c, #(MODE_SYS | MASK_IRQ | MASK_FIQ)
        ldr sp, =RAM_END
        ldr r0, =MAC_ENABLE
        mov r1, #2        @ the MAC event the test raises
        str r1, [r0]
        msr cpsr_c, #MODE_SYS
        ldr r0, =main + 1
        bx r0
        .ltorg

        .thumb
        .thumb_func
main:   ldr r7, =RAM_BASE
#ifdef IDLE
wait:   blx idle
#else
        ldr r0, =0x11111111
        mov r8, r0
        ldr r0, =0x22222222
        mov r9, r0
        ldr r0, =0x33333333
        mov r10, r0
        ldr r0, =0x44444444
        mov r11, r0
        ldr r0, =0x55555555
        mov r12, r0
pass:   movs r0, #0
        movs r1, #1
        ldr r2, =0x9E3779B9
        ldr r3, =ROUNDS
        movs r4, #0
        movs r6, #7
round:  adds r0, r0, r2
        adcs r1, r0
        eors r0, r1
        rors r0, r6
        adcs r4, r1
        subs r3, #1
        bne round
        ldr r5, =0x11111111
        cmp r8, r5
        bne bad
        ldr r5, =0x22222222
        cmp r9, r5
        bne bad
        ldr r5, =0x33333333
        cmp r10, r5
        bne bad
        ldr r5, =0x44444444
        cmp r11, r5
        bne bad
        ldr r5, =0x55555555
        cmp r12, r5
        bne bad
        ldr r5, [r7, #PASSES]
        cmp r5, #0
        beq first
        ldr r5, [r7, #LAST_R0]
        cmp r0, r5
        bne bad
        ldr r5, [r7, #LAST_R1]
        cmp r1, r5
        bne bad
        ldr r5, [r7, #LAST_R4]
        cmp r4, r5
        bne bad
        b counted
first:  str r0, [r7, #LAST_R0]
        str r1, [r7, #LAST_R1]
        str r4, [r7, #LAST_R4]
        b counted
bad:    ldr r5, [r7, #BADS]
        adds r5, #1
        str r5, [r7, #BADS]
        b pass
#endif
counted:
        ldr r5, [r7, #PASSES]
        adds r5, #1
        str r5, [r7, #PASSES]
#ifdef IDLE
        b wait
#else
        b pass
#endif
        .ltorg

#ifdef IDLE
        .arm
        .align 2
idle:   mcr p15, 0, r0, c7, c0, 4   @ wait for an interrupt
        bx lr
#endif
