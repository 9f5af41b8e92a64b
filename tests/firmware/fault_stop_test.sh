#!/usr/bin/env bash
# The sample image's fault vectors stop the chip where the fault left it: an
# instruction the ARMv5TE core lacks, put where reset starts, enters the
# undefined-instruction vector and the chip halts there in UND mode, its
# interrupts masked, rather than spinning with the tick's FIQ still open.
# usage: fault_stop_test.sh ARM_BUILD_DIR BOARD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
arm_bin=$1/bin board_program=$2
[ -f "$arm_bin/zm740-sample.bin" ] || skip "no sample image in $arm_bin (./kit build arm)"
enter_own_netns "$0" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 0xE7F000F0: ARM's permanently undefined space, at the reset vector.
python3 - "$arm_bin/zm740-sample.bin" "$work/undefined.bin" <<'PY'
import struct, sys
flash = bytearray(open(sys.argv[1], 'rb').read())
struct.pack_into('<I', flash, 0, 0xE7F000F0)
open(sys.argv[2], 'wb').write(flash)
PY
wire_up
status=0
timeout 20 "$board_program" --image "$work/undefined.bin" --tap $tap >"$work/board.out" 2>"$work/emulator.out" || status=$?
[ $status = 0 ] || { cat "$work/emulator.out"; fail "the board ended with status $status"; }
grep -q "undefined instructions the chip took: 1, the first 0xE7F000F0 at PC 0x00000000" "$work/emulator.out" \
  || { cat "$work/emulator.out"; fail "the undefined instruction at 0 was not reported"; }
grep -q "the chip halted: .*UND" "$work/emulator.out" || { cat "$work/emulator.out"; fail "no halt in UND mode"; }
[ ! -s "$work/board.out" ] || fail "the chip ran on: '$(head -1 "$work/board.out")'"
echo "PASS: an undefined instruction halts the sample in UND mode at its vector"
