@ Waits for an interrupt with IRQ and FIQ masked, as reset leaves them:
@ nothing can wake the core, so the chip has halted.
#include "chip.h"
        .syntax unified
        .arm
        .global _start
_start: mov r0, #0
        mcr p15, 0, r0, c7, c0, 4
        b _start
