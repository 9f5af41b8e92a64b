/* The IAP stub's vectors at 0, in ARM state. Reset runs the stub; every other
 * exception goes on to the same vector of the application's table at
 * APP_SLOT (zm740-slots.ld), untouched: no register changes on the way, so
 * the application's entries see the exception as the core raised it. */

        .syntax unified
        .arm

#define MODE_SVC 0x13
#define CPSR_F 0x40
#define CPSR_I 0x80

        .section .vectors, "ax", %progbits
        .global IapVectors
        .type IapVectors, %function
IapVectors:
        ldr pc, ResetAddress
        ldr pc, UndefinedForward
        ldr pc, SwiForward
        ldr pc, PrefetchAbortForward
        ldr pc, DataAbortForward
        b .                             /* 0x14: reserved */
        ldr pc, IrqForward
        ldr pc, FiqForward
ResetAddress:         .word IapReset
UndefinedForward:     .word APP_SLOT + 0x04
SwiForward:           .word APP_SLOT + 0x08
PrefetchAbortForward: .word APP_SLOT + 0x0C
DataAbortForward:     .word APP_SLOT + 0x10
IrqForward:           .word APP_SLOT + 0x18
FiqForward:           .word APP_SLOT + 0x1C
        .size IapVectors, . - IapVectors

        .text
        .arm

/* SVC mode, both interrupts masked, the stack at the top of RAM, the flash
 * routine that runs from RAM copied there (the stub keeps no data of its
 * own). IapCheckApplication answers where to go: the application's reset
 * vector, entered in ARM state as after a reset, or 0, and the core then
 * waits with both interrupts masked: it stays halted. */
        .type IapReset, %function
IapReset:
        msr cpsr_c, #(MODE_SVC | CPSR_I | CPSR_F)
        ldr sp, =__iap_stack_top
        ldr r0, =__ramfunc_load         /* both ends word aligned */
        ldr r1, =__ramfunc_start
        ldr r2, =__ramfunc_end
2:      cmp r1, r2
        ldrlo r3, [r0], #4
        strlo r3, [r1], #4
        blo 2b
        ldr r3, =IapCheckApplication
        blx r3
        cmp r0, #0
        bxne r0
1:      mcr p15, 0, r0, c7, c0, 4       /* wait for interrupt */
        b 1b
        .size IapReset, . - IapReset

        .ltorg
