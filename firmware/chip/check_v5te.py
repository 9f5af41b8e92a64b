#!/usr/bin/env python3
"""Fails a chip image that holds an instruction the ARM966E-S does not have
(ARMv5TE): Thumb CBZ/CBNZ, IT and the hints, the v6 Thumb extends, reverses,
CPS and SETEND, any 32-bit Thumb instruction but BL/BLX, and ARM
instructions of v6 and later. Such an instruction is undefined on the chip.
One exception, proven unreachable: a Thumb NOP (0xBF00) right after an
unconditional branch that no branch of the image targets (the C library's
padding before an aligned label).

usage: check_v5te.py OBJDUMP ELF
"""
import re
import subprocess
import sys

LINE = re.compile(r'^\s*([0-9a-f]+):\s+([0-9a-f]{4}(?: [0-9a-f]{4})?|[0-9a-f]{8})\s+(\S+)\s*(.*)$')
TARGET = re.compile(r'\b([0-9a-f]+) <')

# ARM-state mnemonics (without condition or suffixes) that came with v6 or later.
ARM_LATER = re.compile(
    r'^(ldrex|strex|clrex|rev|rev16|revsh|rbit|sxt|uxt|pkh|sel|ssat|usat|[su]h?add(8|16)|[su]h?sub(8|16)|'
    r'[su]h?asx|[su]h?sax|q(add|sub)(8|16)|qasx|qsax|smlad|smlsd|smuad|smusd|smmla|smmls|smmul|smlald|smlsld|'
    r'umaal|usad|movw|movt|bfi|bfc|ubfx|sbfx|mls|dmb|dsb|isb|nop|yield|wfe|wfi|sev|cps|srs|rfe|setend|udf|'
    r'ldrht|strht|ldrsht|ldrsbt)')


def later_thumb16(half):
    """Why a 16-bit Thumb encoding is not ARMv5TE, or None."""
    if half & 0xF500 == 0xB100:
        return 'CBZ/CBNZ'
    if half & 0xFF00 == 0xBF00:
        return 'IT or a hint'
    if half & 0xFF00 in (0xB200, 0xBA00):
        return 'a v6 extend or reverse'
    if half & 0xFFE8 == 0xB660 or half & 0xFFF7 == 0xB650:
        return 'CPS or SETEND'
    return None


def main(objdump, elf):
    listing = subprocess.run([objdump, '-d', elf], check=True, capture_output=True, text=True).stdout
    instructions = []
    targets = set()
    for line in listing.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        address, raw, mnemonic, operands = int(m.group(1), 16), m.group(2), m.group(3), m.group(4)
        if mnemonic.startswith('.'):  # data in the code (literal pools, tables)
            continue
        instructions.append((address, raw, mnemonic, operands))
        if mnemonic.startswith(('b', 'cb')):
            targets.update(int(t, 16) for t in TARGET.findall(operands))
    found = []
    previous = None
    for address, raw, mnemonic, operands in instructions:
        why = None
        if len(raw) == 4:
            half = int(raw, 16)
            why = later_thumb16(half)
            unreachable_nop = (half == 0xBF00 and previous is not None and previous[2] in ('b', 'b.n', 'b.w')
                               and address not in targets)
            if unreachable_nop:
                why = None
        elif ' ' in raw:
            if mnemonic not in ('bl', 'blx'):
                why = 'a 32-bit Thumb instruction'
        elif ARM_LATER.match(mnemonic) and not (mnemonic == 'nop' and raw == 'e1a00000'):  # v5's nop: mov r0, r0
            why = 'an ARM instruction of v6 or later'
        if why:
            found.append('%s: 0x%08x: %s %s %s (%s)' % (elf, address, raw, mnemonic, operands, why))
        previous = (address, raw, mnemonic)
    if found:
        sys.exit('\n'.join(found[:20] + (['... and %d more' % (len(found) - 20)] if len(found) > 20 else [])) +
                 '\n%s: instructions the ARMv5TE core does not have' % elf)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
