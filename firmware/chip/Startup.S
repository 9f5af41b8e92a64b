/* Vectors and start-up of the chip, in ARM state. The stacks, .data, .bss and
 * .init_array come from the linker script (zm740-chip.ld). */

#include "StackMap.h"

        .syntax unified
        .arm

/* The stack map's size, for the linker script that puts it at the top of RAM. */
        .global __stack_map_bytes
        .set __stack_map_bytes, STACK_MAP_BYTES
        .if STACK_MAP_BYTES < 4 * (STACK_MAP_TOP_WORD(STACK_SVC) + 1)
        .error "the stack map does not hold its words"
        .endif

/* CPSR mode field and interrupt masks. */
#define MODE_FIQ 0x11
#define MODE_IRQ 0x12
#define MODE_SVC 0x13
#define MODE_ABT 0x17
#define MODE_UND 0x1B
#define CPSR_F 0x40
#define CPSR_I 0x80

/* Vectors at 0: each loads its entry's address, so the entries may lie
 * anywhere in flash. */
        .section .vectors, "ax", %progbits
        .global Vectors
        .type Vectors, %function
Vectors:
        ldr pc, ResetAddress
        ldr pc, UndefinedAddress
        ldr pc, SwiAddress
        ldr pc, PrefetchAbortAddress
        ldr pc, DataAbortAddress
        b .                             /* 0x14: reserved */
        ldr pc, IrqAddress
        ldr pc, FiqAddress
ResetAddress:         .word ResetEntry
UndefinedAddress:     .word UndefinedEntry
SwiAddress:           .word SwiEntry
PrefetchAbortAddress: .word PrefetchAbortEntry
DataAbortAddress:     .word DataAbortEntry
IrqAddress:           .word IrqEntry
FiqAddress:           .word FiqEntry
        .size Vectors, . - Vectors

        .text
        .arm

/* Reset: one stack per mode with both interrupts masked, then SVC mode for
 * the C++ code; main unmasks them through the board support. */
        .type ResetEntry, %function
ResetEntry:
        msr cpsr_c, #(MODE_UND | CPSR_I | CPSR_F)
        ldr sp, =__und_stack_top
        msr cpsr_c, #(MODE_ABT | CPSR_I | CPSR_F)
        ldr sp, =__abt_stack_top
        msr cpsr_c, #(MODE_FIQ | CPSR_I | CPSR_F)
        ldr sp, =__fiq_stack_top
        msr cpsr_c, #(MODE_IRQ | CPSR_I | CPSR_F)
        ldr sp, =__irq_stack_top
        msr cpsr_c, #(MODE_SVC | CPSR_I | CPSR_F)
        ldr sp, =__svc_stack_top

        /* Every stack painted, before anything is pushed, and their bounds in
         * the map above them (StackMap.h), in the map's order. */
        ldr r0, =__stacks_start
        ldr r1, =__stack_map
        ldr r2, =STACK_PAINT
5:      cmp r0, r1
        strlo r2, [r0], #4
        blo 5b
        ldr r2, =STACK_MAP_MAGIC
        ldr r3, =__stacks_start
        ldr r4, =__und_stack_top
        ldr r5, =__abt_stack_top
        ldr r6, =__fiq_stack_top
        ldr r7, =__irq_stack_top
        ldr r8, =__svc_stack_top
        stmia r1, {r2-r8}

        /* .data from its load image in flash; both ends are word aligned. */
        ldr r0, =__data_load
        ldr r1, =__data_start
        ldr r2, =__data_end
1:      cmp r1, r2
        ldrlo r3, [r0], #4
        strlo r3, [r1], #4
        blo 1b

        /* .bss zeroed; word aligned as well. */
        ldr r1, =__bss_start
        ldr r2, =__bss_end
        mov r3, #0
2:      cmp r1, r2
        strlo r3, [r1], #4
        blo 2b

        /* Static constructors; the entries may be Thumb or ARM code. */
        ldr r4, =__init_array_start
        ldr r5, =__init_array_end
3:      cmp r4, r5
        bhs 4f
        ldr r3, [r4], #4
        blx r3
        b 3b

4:      mov r0, #0                      /* argc */
        mov r1, #0                      /* argv */
        ldr r3, =main
        blx r3
        ldr r3, =_exit
        blx r3
        .size ResetEntry, . - ResetEntry

/* An interrupt entry calling a C handler: the handler may change r0-r3, r12
 * and lr (AAPCS); six words keep the stack 8-byte aligned. SUBS PC restores
 * CPSR from SPSR, its T bit with it, so the return lands in Thumb or ARM code
 * as it was interrupted. In FIQ mode r8-r12 are banked, so r12 needs no
 * saving there; it is pushed only to keep the alignment. */
        .macro INTERRUPT_ENTRY name, handler
        .type \name, %function
\name:
        push {r0-r3, r12, lr}
        ldr r3, =\handler
        blx r3
        pop {r0-r3, r12, lr}
        subs pc, lr, #4
        .size \name, . - \name
        .endm

        INTERRUPT_ENTRY IrqEntry, BoardIrqHandler
        INTERRUPT_ENTRY FiqEntry, BoardFiqHandler

/* Faults stop the core where a debugger (or the emulator's report) finds
 * them: interrupts masked, so the network can no longer run over the state
 * the fault left, and one wait each so the PC says which. */
        .macro FAULT_STOP name, mode
        .type \name, %function
\name:
        msr cpsr_c, #(\mode | CPSR_I | CPSR_F)  /* no register changed */
1:      mcr p15, 0, r0, c7, c0, 4       /* wait for an interrupt that cannot come */
        b 1b
        .size \name, . - \name
        .endm

        FAULT_STOP UndefinedEntry, MODE_UND
        FAULT_STOP SwiEntry, MODE_SVC
        FAULT_STOP PrefetchAbortEntry, MODE_ABT
        FAULT_STOP DataAbortEntry, MODE_ABT

        .ltorg
