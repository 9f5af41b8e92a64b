#!/usr/bin/env bash
# The build's scan for instructions the chip's ARMv5TE core lacks: an image
# with one of each kind fails with each one named; ARMv5TE code passes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/skip.sh
. "$here/../support/skip.sh"
command -v arm-none-eabi-gcc >/dev/null || skip "no arm-none-eabi-gcc"
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scan() { python3 "$here/../../firmware/chip/check_v5te.py" arm-none-eabi-objdump "$1"; }

arm-none-eabi-gcc -march=armv7-a -nostdlib -Wl,-Ttext=0 "$here/v5te/later.S" -o "$work/later.elf"
arm-none-eabi-gcc -march=armv5te -nostdlib -Wl,-Ttext=0 "$here/v5te/fine.S" -o "$work/fine.elf"
scan "$work/fine.elf" || fail "ARMv5TE code was refused"
if scan "$work/later.elf" >"$work/said" 2>&1; then fail "the later instructions passed"; fi
for expected in "b100 cbz r0, " "(CBZ/CBNZ)" "it eq (IT or a hint)" "wfi  (IT or a hint)" "rev r0, r1 (a v6 extend or reverse)" \
  "uxtb r0, r1 (a v6 extend or reverse)" "ldr.w r0, [r1, #4] (a 32-bit Thumb instruction)" \
  "ldrex r0, [r1] (an ARM instruction of v6 or later)" "movw r0, #1 (an ARM instruction of v6 or later)" \
  "nop {0} (an ARM instruction of v6 or later)"; do
  grep -qF -- "$expected" "$work/said" || { cat "$work/said"; fail "not named: $expected"; }
done
echo "PASS: each later instruction named, ARMv5TE code passed"
