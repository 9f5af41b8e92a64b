/* The stacks as the start-up code leaves them for a measurement: each painted
 * with STACK_PAINT, and their bounds in the stack map, the last
 * STACK_MAP_BYTES of RAM (the SVC stack grows down below it). Whatever reads
 * RAM after a run (the emulated board at its exit) finds a stack's deepest
 * use as the distance from its top to its lowest word that is no longer the
 * paint. Numbers only: valid as C, C++ and assembler. */
#ifndef STACKMAP_H
#define STACKMAP_H

#define STACK_PAINT     0xA5A5A5A5
#define STACK_MAP_MAGIC 0x4B415453 /* "STAK" in memory */
#define STACK_MAP_BYTES 32 /* 7 words used; 8 keep the SVC stack's top 8-byte aligned */

/* The map's words: the magic, the lowest stack's limit, then each stack's
 * top, lowest first: every stack's top is the next one's limit. */
#define STACK_MAP_MAGIC_WORD  0
#define STACK_MAP_LIMIT_WORD  1
#define STACK_MAP_TOP_WORD(n) (2 + (n))

/* The stacks from the lowest. */
#define STACK_UND   0
#define STACK_ABT   1
#define STACK_FIQ   2
#define STACK_IRQ   3
#define STACK_SVC   4
#define STACK_MODES 5

#endif
