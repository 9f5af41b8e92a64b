#!/usr/bin/env bash
# The IAP stub, the sealed application and the configuration record merged
# by imgmerge into one flash image, booted on the emulated chip: the stub
# starts a sound application (which then answers ping through the stub's
# forwarded vectors), and halts on a damaged or missing one.
# usage: iap_boot_test.sh ARM_BUILD_DIR BOARD IMGMERGE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
arm_bin=$1/bin board_program=$2 imgmerge=$3
[ -f "$arm_bin/zm740-iap.hex" ] || skip "no IAP stub in $arm_bin (./kit build arm)"
enter_own_netns "$0" "$@"

work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT
cp "$arm_bin/zm740-iap.hex" "$arm_bin/zm740-app.hex" "$work/"
"$board_program" --record-hex "$work/netconfig.hex" --ip $board_ip --mask 255.255.255.0 --gw $linux_ip --mac $board_mac
merge() {  # merge OUTPUT SLOT-OPTIONS...
  local out=$1
  shift
  "$imgmerge" "$@" --out "$work/$out" --overwrite yes >"$work/merge.out" 2>&1 || { cat "$work/merge.out"; fail "imgmerge"; }
}
merge sound --iap "$work/zm740-iap.hex" --user "$work/zm740-app.hex" --lib "$work/netconfig.hex"
merge missing --iap "$work/zm740-iap.hex" --lib "$work/netconfig.hex"
# Damaged copies of the sound flash: a bit of the code well past the vectors
# and seal; bit 31 set in two words (which a word sum let pass, and the chip
# then crashed); two words swapped; one word up by k and another down by k;
# the application's slot erased.
spoil() {  # spoil NAME PYTHON-STATEMENT (on `flash`, a bytearray)
  python3 - "$work/sound.bin" "$work/$1.bin" "$2" <<'PY'
import struct, sys
flash = bytearray(open(sys.argv[1], 'rb').read())
def word(at): return struct.unpack_from('<I', flash, at)[0]
def put(at, value): struct.pack_into('<I', flash, at, value & 0xFFFFFFFF)
exec(sys.argv[3])
open(sys.argv[2], 'wb').write(flash)
PY
  if cmp -s "$work/sound.bin" "$work/$1.bin"; then fail "$1: the spoilt image is the sound one"; fi
}
spoil damaged 'flash[0x12000] ^= 1'
spoil two-bits 'put(0x10170, word(0x10170) ^ 1 << 31); put(0x1017C, word(0x1017C) ^ 1 << 31)'
spoil swapped 'a, b = word(0x12000), word(0x12004); put(0x12000, b); put(0x12004, a)'
spoil plus-minus 'put(0x12000, word(0x12000) + 4660); put(0x13000, word(0x13000) - 4660)'
spoil erased 'end = min(len(flash), 0x70000); flash[0x10000:end] = bytes([0xFF]) * (end - 0x10000)'

wire_up
app_bytes=$(stat -c %s "$arm_bin/zm740-app.bin")
"$board_program" --image "$work/sound.bin" --tap $tap >"$work/board.out" 2>"$work/emulator.out" &
board_pid=$!
board_says "$board_ip up" || { cat "$work/board.out" "$work/emulator.out"; fail "the application did not come up"; }
grep -qx "IAP: 0x00010000: sealed, $app_bytes bytes: starting it" "$work/board.out" || fail "the stub's line: $(head -1 "$work/board.out")"
grep -qx "network settings: configuration record" "$work/board.out" || fail "the record in the Lib slot was not read"
grep -qx "TCP sequence numbers: keyed by the record's secret" "$work/board.out" || fail "the record's secret was not read"
ping -c 3 -i 0.2 -W 2 -q $board_ip >/dev/null || fail "ping not answered through the stub's vectors"
stop_board

damaged="no application (damaged: its checksum is wrong)"
for case in "damaged:$damaged" "two-bits:$damaged" "swapped:$damaged" "plus-minus:$damaged" \
  "erased:no application (no seal)" "missing:no application (no seal)"; do
  image=${case%%:*} said="IAP: 0x00010000: ${case#*:}, halted"
  status=0
  timeout 20 "$board_program" --image "$work/$image.bin" --tap $tap >"$work/board.out" 2>"$work/emulator.out" || status=$?
  [ $status = 0 ] || { cat "$work/emulator.out"; fail "$image: the board ended with status $status"; }
  [ "$(cat "$work/board.out")" = "$said" ] || fail "$image: the chip said '$(cat "$work/board.out")'"
  grep -q "the chip halted" "$work/emulator.out" || fail "$image: no halt reported"
done
echo "PASS: the IAP stub starts the sealed application and halts on a damaged, erased or missing one"
