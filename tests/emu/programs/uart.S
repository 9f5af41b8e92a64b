@ Prints a line through UART1 from Thumb code, polling the line status.
#include "chip.h"
        RESET_INTO_THUMB print

        .thumb
        .thumb_func
print:  ldr r0, =text
        ldr r1, =UART1_THR
        ldr r2, =UART1_LSR
next:   ldrb r3, [r0]
        cmp r3, #0
        beq done
busy:   ldrb r4, [r2]
        movs r5, #LSR_THR_EMPTY
        tst r4, r5
        beq busy
        strb r3, [r1]
        adds r0, #1
        b next
done:   b done
        .ltorg
text:   .asciz "hello from Thumb\n"
