@ Sets UART1 to 115200 baud 8N1, then prints a line through it from Thumb
@ code, polling the line status.
#include "chip.h"
        RESET_INTO_THUMB print

        .thumb
        .thumb_func
print:  ldr r1, =UART1_LCR
        movs r2, #LCR_DLAB
        strb r2, [r1]
        ldr r1, =UART1_DLM
        movs r2, #0
        strb r2, [r1]
        ldr r1, =UART1_DLL
        movs r2, #DIVISOR_115200
        strb r2, [r1]
        ldr r1, =UART1_LCR
        movs r2, #LCR_8N1
        strb r2, [r1]
        ldr r0, =text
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
