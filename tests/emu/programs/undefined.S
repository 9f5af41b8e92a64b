@ An instruction the ARMv5TE core lacks (BAD), run 3 times: the undefined
@ instruction handler counts it, keeps LR, SPSR, its own CPSR and the two
@ registers the instructions before it set, and returns past it.
@ FIRST: the bad instruction starts a block; otherwise two good ones come
@ before it in the same block. ARM_STATE: the code around it is ARM code.
@ IN_RAM: the block is copied to RAM and run once as it is, with a good
@ instruction in the bad one's place, before that word is overwritten.
#include "chip.h"
#define ENTRIES  0
#define LR_SEEN  4
#define SPSR_SEEN 8
#define CPSR_SEEN 12
#define R1_SEEN  16
#define R2_SEEN  20
#define RESUMED  24
#define BAD_PC   0x100
#define PASSES   3
#define RAM_CODE (RAM_BASE + 0x100)
#define RAM_CODE_SIZE 0x60
#if defined(ARM_STATE)
#define INSN     4
#define CODE_STATE 0            /* the address bit BX takes for the state */
#else
#define INSN     2
#define CODE_STATE 1
#endif
        .syntax unified
        .arm
        .global _start
_start: b reset                 @ 0x00
        b undefined             @ 0x04

undefined:
        ldr r12, =RAM_BASE
        ldr r11, [r12, #ENTRIES]
        add r11, r11, #1
        str r11, [r12, #ENTRIES]
        str lr, [r12, #LR_SEEN]
        mrs r11, spsr
        str r11, [r12, #SPSR_SEEN]
        mrs r11, cpsr
        str r11, [r12, #CPSR_SEEN]
        str r1, [r12, #R1_SEEN]
        str r2, [r12, #R2_SEEN]
        movs pc, lr

halt:   mov r0, #0              @ IRQ and FIQ masked since reset
        mcr p15, 0, r0, c7, c0, 4
        b halt
        .ltorg

reset:  mov r4, #0
#if defined(IN_RAM)
        ldr r0, =block          @ the block and what follows it, to RAM
        ldr r1, =RAM_CODE
        mov r2, #RAM_CODE_SIZE
1:      ldr r3, [r0], #4
        str r3, [r1], #4
        subs r2, r2, #4
        bne 1b
        ldr r5, =RAM_CODE + 2 * INSN    @ where bad lands
#endif
        ldr r0, =again + CODE_STATE
        bx r0
#if !defined(ARM_STATE)
        .thumb
#endif

again:
#if defined(IN_RAM)
        ldr r0, =RAM_CODE + CODE_STATE
        bx r0
#elif defined(FIRST)
        movs r1, #0x11
        adds r2, r1, #1
        b bad
#else
        b block
#endif
        .ltorg

        .org BAD_PC - 2 * INSN
block:  movs r1, #0x11
        adds r2, r1, #1
bad:
#if defined(IN_RAM)
        mov r8, r8              @ overwritten with BAD after the first pass
#elif defined(ARM_STATE)
        .word BAD
#else
        .short BAD
#endif
        ldr r3, =RAM_BASE
        ldr r0, [r3, #RESUMED]
        adds r0, r0, #1
        str r0, [r3, #RESUMED]
#if defined(IN_RAM)
        ldr r0, =BAD
        strh r0, [r5]
#endif
        adds r4, r4, #1
        cmp r4, #PASSES
        bne next
        ldr r0, =halt
        bx r0
next:   ldr r0, =again + CODE_STATE
        bx r0
        .ltorg
