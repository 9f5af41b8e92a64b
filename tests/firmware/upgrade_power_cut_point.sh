#!/usr/bin/env bash
# One point of upgrade_power_cut_test.sh, in a network namespace of its own
# so that several run at once: the merged v1 flash booted on the emulated
# chip, v2 pushed with tftp, power cut during flash operation N (0: none),
# then where the chip ends. Prints one line:
#   N OUTCOME tftp=ok|failed iap=none|copied|refused ops=T cuts=C resets=R [again=ok]
# OUTCOME is v1 or v2 (the slot holds it whole, it started and answers ping),
# or stuck: WHY; iap says whether the boot loader found nothing pending,
# copied the upgrade or refused it. With `again` a chip left on v1 is pushed
# v2 once more. `copy` in place of N boots the hand-staged staged.bin instead
# and prints the operations of the boot loader's copy alone.
# usage: upgrade_power_cut_point.sh BOARD IMAGES-DIR N|copy [again]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
# shellcheck source=upgrade_images.sh
. "$here/upgrade_images.sh"
board_program=$1 images=$2 point=$3 again=${4:-}
enter_own_netns "$0" "$@"

work=$images/point-$point
rm -rf "$work" && mkdir -p "$work"
tftp_pid=
trap 'stop_board; [ -z "$tftp_pid" ] || kill "$tftp_pid" 2>/dev/null || true' EXIT
app_bytes=$(stat -c %s "$images/app-v1.bin")
started="IAP: 0x00010000: sealed, $app_bytes bytes: starting it"
# The application's line naming its settings: v1's own text, or v2's patched one.
v1_says="network settings: configuration record" v2_says="NETWORK settings: configuration record"
wire_up

stuck() { echo "$point stuck: $*"; exit 0; }
starts() { grep -cxF "$started" "$work/board.out" || true; }
# The UART lines since the application's last start.
since_last_start() { sed -n "/^$started\$/h; //!H; \${x;p}" "$work/board.out"; }
# wait_for_start COUNT: the COUNTth start of the application and its up line
# after it (at most 30 s: a copy takes a few).
wait_for_start() {
  local _
  for _ in $(seq 600); do
    [ "$(starts)" -ge "$1" ] && since_last_start | grep -qF "$board_ip up" &&
      return 0
    kill -0 "$board_pid" 2>/dev/null ||
      stuck "the board ended: $(tail -1 "$work/board.out"); $(grep "flash operations" "$work/emulator.out")"
    grep -q "halted" "$work/board.out" && stuck "the chip halted: $(grep halted "$work/board.out")"
    sleep 0.05
  done
  stuck "no start $1 of the application in 30 s: $(tail -5 "$work/board.out")"
}
# push: v2 with Debian's tftp client, in octet mode; retransmits every second
# and gives up after 3 s of silence (a push the cut interrupted).
push() {
  printf 'verbose\nmode octet\nrexmt 1\ntimeout 3\nput %s v2.img\n' "$images/v2.img" |
    timeout 60 tftp $board_ip >"$work/tftp.out" 2>&1 &
  tftp_pid=$!
}
# pushed: waits for the push; $tftp is ok when the client says the whole image went.
pushed() {
  wait "$tftp_pid" || true
  tftp_pid=
  tftp=failed
  grep -q "^Sent $(stat -c %s "$images/v2.img") bytes" "$work/tftp.out" && tftp=ok || true
}
# running v1|v2: the application started last says that version's line.
running() {
  since_last_start | grep -qxF "$([ "$1" = v1 ] && echo "$v1_says" || echo "$v2_says")"
}

if [ "$point" = copy ]; then
  "$board_program" --image "$images/staged.bin" --flash-file "$work/flash.bin" --tap $tap \
    >"$work/board.out" 2>"$work/emulator.out" &
  board_pid=$!
  wait_for_start 1
  stop_board
  sed -n 's/^zm740-board: \([0-9]*\) flash operations, 0 power cuts, 0 resets$/copy \1/p' "$work/emulator.out"
  exit 0
fi

cut=()
[ "$point" = 0 ] || cut=(--power-cut-during "$point")
"$board_program" --image "$images/v1.bin" --flash-file "$work/flash.bin" --tap $tap "${cut[@]}" \
  >"$work/board.out" 2>"$work/emulator.out" &
board_pid=$!
wait_for_start 1
push
wait_for_start 2  # after the cut (v1 again), or the service's reset (the copy, cut or not, then v2)
pushed
ping -c 1 -W 3 -q $board_ip >/dev/null || stuck "ping not answered after the upgrade"
# The flash file follows every change: nothing writes while the application idles.
outcome=
for version in v1 v2; do
  running $version || continue
  slot_holds "$work/flash.bin" $version "$([ $version = v2 ] && echo true || echo false)" ||
    stuck "$version started, the slot or the DONE mark is not its"
  outcome=$version
done
[ -n "$outcome" ] || stuck "neither v1 nor v2 runs: $(tail -3 "$work/board.out")"
again_said=
first_push=$tftp
iap=none
grep -qx "IAP: upgrade 1.2 copied" "$work/board.out" && iap=copied
grep -q "^IAP: upgrade 1.2: \(not copied\|the flash failed\|copied, but\)" "$work/board.out" && iap=refused
if [ -n "$again" ] && [ $outcome = v1 ]; then
  push
  wait_for_start 3
  pushed
  [ $tftp = ok ] || stuck "the second push failed: $(tail -2 "$work/tftp.out")"
  ping -c 1 -W 3 -q $board_ip >/dev/null || stuck "ping not answered after the second push"
  running v2 && slot_holds "$work/flash.bin" v2 true || stuck "the second push did not leave v2 running"
  again_said=" again=ok"
fi
stop_board
exit_line=$(grep -o "[0-9]* flash operations, [0-9]* power cuts, [0-9]* resets" "$work/emulator.out") ||
  stuck "no exit line: $(tail -3 "$work/emulator.out")"
read -r ops _ _ cuts _ _ resets _ <<<"$exit_line"
echo "$point $outcome tftp=$first_push iap=$iap ops=$ops cuts=$cuts resets=$resets$again_said"
