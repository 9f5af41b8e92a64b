@ One instruction of each kind the ARMv5TE core lacks, built for ARMv7-A.
        .syntax unified
        .thumb
        .global _start
        .thumb_func
_start:
        cbz r0, 1f
        adds r0, r0, #1
1:      it eq
        moveq r0, r1
        wfi
        rev r0, r1
        uxtb r0, r1
        ldr.w r0, [r1, #4]
        .arm
        ldrex r0, [r1]
        movw r0, #1
        nop
