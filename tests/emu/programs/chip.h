@ The emulated chip's addresses for the hand-made test programs.
#define RAM_BASE      0x00808000
#define RAM_END       0x00820000
#define MAC_STATUS    0x00406000   /* reading acknowledges */
#define MAC_ENABLE    0x00406004
#define UART1_THR     0x0040D800
#define UART1_DLL     0x0040D800   /* with LCR_DLAB */
#define UART1_DLM     0x0040D801   /* with LCR_DLAB */
#define UART1_LCR     0x0040D803
#define UART1_LSR     0x0040D805
#define LCR_8N1       0x03
#define LCR_DLAB      0x80
#define LSR_THR_EMPTY 0x20
#define DIVISOR_115200 54          /* 100 MHz / 16 / 115200, rounded */
#define TICK_STATUS   0x00C00000   /* the board's tick: write TICK_PENDING to acknowledge */
#define TICK_PENDING  0x01
#define FLASHCTL         0x00C01000   /* the board's flash controller */
#define FLASHCTL_ADDRESS 0x00
#define FLASHCTL_COUNT   0x04
#define FLASHCTL_COMMAND 0x08
#define FLASHCTL_STATUS  0x0C
#define FLASHCTL_BUFFER  0x400
#define FLASHCTL_PROGRAM 0x02
#define FLASHCTL_BUSY    0x01
#define RESETCTL         0x00C02000   /* the board's reset control */
#define RESETCTL_REQUEST 0x01
#define PROGRAMMED_AT    0x00040000   /* erased in every test program */
#define PROGRAMMED_WORD  0x12345678
#define MODE_FIQ      0x11
#define MODE_IRQ      0x12
#define MODE_SVC      0x13
#define MODE_SYS      0x1F
#define MASK_IRQ      0x80
#define MASK_FIQ      0x40

@ The start of a program without interrupts: a branch at 0 over the vector
@ table, a stack, then `entry` in Thumb state.
        .macro RESET_INTO_THUMB entry
        .syntax unified
        .arm
        .global _start
_start: b reset
        .org 0x40
reset:  ldr sp, =RAM_END
        ldr r0, =\entry + 1
        bx r0
        .ltorg
        .endm
