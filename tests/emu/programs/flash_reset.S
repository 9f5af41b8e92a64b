@ Programs one word of flash through the board's flash controller, counts
@ the status reads that find it busy (in RAM's first word), then asks the
@ reset control for the chip's reset.
#include "chip.h"
        .syntax unified
        .arm
        .global _start
_start: ldr r0, =FLASHCTL
        ldr r1, =PROGRAMMED_WORD
        str r1, [r0, #FLASHCTL_BUFFER]
        ldr r1, =PROGRAMMED_AT
        str r1, [r0, #FLASHCTL_ADDRESS]
        mov r1, #1
        str r1, [r0, #FLASHCTL_COUNT]
        mov r1, #FLASHCTL_PROGRAM
        str r1, [r0, #FLASHCTL_COMMAND]
        mov r5, #0
poll:   ldr r1, [r0, #FLASHCTL_STATUS]
        tst r1, #FLASHCTL_BUSY
        addne r5, r5, #1
        bne poll
        ldr r2, =RAM_BASE
        str r5, [r2]
        ldr r0, =RESETCTL
        mov r1, #RESETCTL_REQUEST
        str r1, [r0]
wait:   b wait
        .ltorg
