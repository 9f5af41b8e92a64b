#!/usr/bin/env bash
# The IAP boot loader's upgrade on the emulated chip, its flash kept in a file
# (--flash-file): an application v2 (the sealed application with a string
# patched and sealed again) made into an upgrade image by upgen and staged by
# hand into a merged flash. A sound pending image is copied, marked done and
# started, and the next boot starts it without copying; a spoilt one (its sum,
# its seal) and a done one are not copied and v1 starts; the control FIFO's
# chip-reset boots the chip again. Then power is cut during each flash
# operation of one copy in turn: every run must end with v2 sealed in the
# application slot and starting.
# usage: iap_upgrade_test.sh ARM_BUILD_DIR BOARD IMGMERGE UPGEN
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
# shellcheck source=upgrade_images.sh
. "$here/upgrade_images.sh"
arm_bin=$1/bin board_program=$2 imgmerge=$3 upgen=$4
[ -f "$arm_bin/zm740-iap.hex" ] || skip "no IAP boot loader in $arm_bin (./kit build arm)"
enter_own_netns "$0" "$@"

work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT
"$imgmerge" --iap "$arm_bin/zm740-iap.hex" --user "$arm_bin/zm740-app.hex" --bin-dir "$work" --out "$work/v1" \
  >"$work/merge.out" 2>&1 || { cat "$work/merge.out"; fail "imgmerge"; }
make_upgrade_images "$arm_bin" "$upgen"
for spoil in "" sum seal done; do $stage_upgrade stage "$work/v1.bin" "$work/v2.img" "$work/staged${spoil:+-$spoil}.bin" $spoil; done
app_bytes=$(stat -c %s "$arm_bin/zm740-app.bin")
started="IAP: 0x00010000: sealed, $app_bytes bytes: starting it"
copying="IAP: upgrade 1.2: copying $app_bytes bytes"
wire_up

# boot FLASH-FILE [OPTION...]: the board from the staged flash (FLASH-FILE
# made from it when absent) until the application has started and said its
# first line; then it is stopped and its exit line read.
boot() {
  local flash=$1
  shift
  "$board_program" --image "$work/staged.bin" --flash-file "$flash" --tap $tap "$@" \
    >"$work/board.out" 2>"$work/emulator.out" &
  board_pid=$!
  # Quiet, a boot with its copy and a cut takes about 0.3 s; beside a busy
  # loop per core and nine more of these tests, over 5 s (seen): 30 s.
  local _
  for _ in $(seq 600); do
    grep -qF "settings: " "$work/board.out" && break
    kill -0 "$board_pid" 2>/dev/null || break
    sleep 0.05
  done
  stop_board
  grep -qF "settings: " "$work/board.out" ||
    fail "$* no application started: $(cat "$work/board.out" "$work/emulator.out")"
}
# holds FLASH-FILE v1|v2 true|false: slot_holds, or the test fails.
holds() { slot_holds "$@" || fail "$1: the application slot does not hold $2 (DONE $3)"; }
said() { grep -qxF -- "$1" "$work/board.out" || fail "$2: no line '$1' in: $(cat "$work/board.out")"; }
not_said() { ! grep -qF -- "$1" "$work/board.out" || fail "$2: '$1' said in: $(cat "$work/board.out")"; }

boot "$work/copy.bin"
said "$copying" "copy"
said "IAP: upgrade 1.2 copied" "copy"
said "$started" "copy"
said "NETWORK settings: defaults, no configuration record (erased)" "copy: v2 runs"
holds "$work/copy.bin" v2 true
operations=$(sed -n 's/^zm740-board: \([0-9]*\) flash operations, 0 power cuts, 0 resets$/\1/p' "$work/emulator.out")
[ -n "$operations" ] || fail "copy: no flash operations in the exit line: $(cat "$work/emulator.out")"
boot "$work/copy.bin"
not_said "IAP: upgrade" "again"
said "$started" "again"
said "NETWORK settings: defaults, no configuration record (erased)" "again: v2 still runs"
grep -qx "zm740-board: 0 flash operations, 0 power cuts, 0 resets" "$work/emulator.out" || fail "again: flash operations"

for case in "sum:its byte sum is not the header's" "seal:no application (damaged: its checksum is wrong)" "done:"; do
  spoil=${case%%:*} why=${case#*:}
  cp "$work/staged-$spoil.bin" "$work/$spoil.bin"
  boot "$work/$spoil.bin"
  if [ -n "$why" ]; then said "IAP: upgrade 1.2: not copied ($why)" "$spoil"; else not_said "IAP: upgrade" "$spoil"; fi
  said "$started" "$spoil"
  said "network settings: defaults, no configuration record (erased)" "$spoil: v1 runs"
  holds "$work/$spoil.bin" v1 "$([ "$spoil" = done ] && echo true || echo false)"
done

# The chip's reset from the control FIFO: the boot loader and v2 again, the board running on.
"$board_program" --image "$work/staged.bin" --flash-file "$work/copy.bin" --tap $tap --control "$work/control" \
  >"$work/board.out" 2>"$work/emulator.out" &
board_pid=$!
board_says "up, ping answered" || fail "reset: the application did not come up"
echo chip-reset >"$work/control"
for _ in $(seq 600); do [ "$(grep -cxF "$started" "$work/board.out")" = 2 ] && break; sleep 0.05; done
[ "$(grep -cxF "$started" "$work/board.out")" = 2 ] || fail "reset: no second boot in: $(cat "$work/board.out")"
stop_board
grep -qx "zm740-board: 0 flash operations, 0 power cuts, 1 resets" "$work/emulator.out" || fail "reset: $(cat "$work/emulator.out")"

# Power cut during each operation of the copy in turn.
start=$SECONDS
for n in $(seq "$operations"); do
  rm -f "$work/cut.bin"
  boot "$work/cut.bin" --power-cut-during "$n"
  said "$started" "cut $n"
  said "NETWORK settings: defaults, no configuration record (erased)" "cut $n: v2 runs"
  grep -q "flash operations, 1 power cuts, 0 resets" "$work/emulator.out" || fail "cut $n: $(cat "$work/emulator.out")"
  holds "$work/cut.bin" v2 true
done
echo "PASS: staged upgrades copied or refused as they deserve; power cut during each of $operations operations of a copy, v2 started every time ($((SECONDS - start)) s)"
