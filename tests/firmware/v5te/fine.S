@ ARMv5TE in both states, and the one NOP that may stand: after an
@ unconditional branch, targeted by no branch.
        .syntax unified
        .arm
        .global _start
_start:
        clz r0, r1
        qadd r0, r1, r2
        ldrd r2, r3, [r1]
        smlabb r0, r1, r2, r3
        mov r0, r0
        blx 2f
        .thumb
        .thumb_func
2:      bl 3f
        b.n 3f
        nop
        .thumb_func
3:      bx lr
