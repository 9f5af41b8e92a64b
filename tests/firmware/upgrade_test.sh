#!/usr/bin/env bash
# The field upgrade end to end on the emulated chip, its flash kept in a file
# (--flash-file): IAP + application 1.0 + record merged by imgmerge, the
# application 1.2 (zm740-app-v2) packed by upgen and pushed with Debian's
# tftp client. First, in one run of the board, what the service must refuse,
# each with its TFTP error while 1.0 goes on serving and the chip is not
# reset: images with a wrong marker, sum or length, images of another slot,
# a client killed mid-transfer (others busy until the service's timeout), a
# second client during an upload, duplicate and early blocks. Then the
# upgrade: staged, the reset, the IAP's copy, 1.2 answering ping; and a
# restart from the same flash file starts 1.2 with no copy. The native
# board, which has no flash, refuses the upload with the service's flash error.
# usage: upgrade_test.sh ARM_BUILD_DIR BOARD IMGMERGE UPGEN
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
arm_bin=$1/bin board_program=$2 imgmerge=$3 upgen=$4
[ -f "$arm_bin/zm740-app-v2.hex" ] || skip "no application 1.2 in $arm_bin (./kit build arm)"
command -v tftp >/dev/null || skip "no tftp client (tftp-hpa)"
command -v arm-none-eabi-objcopy >/dev/null || skip "no arm-none-eabi-objcopy for the HEX of another slot"
enter_own_netns "$0" "$@"

work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT
began=$SECONDS
cp "$arm_bin/zm740-iap.hex" "$arm_bin/zm740-app.hex" "$work/"
"$board_program" --record-hex "$work/netconfig.hex" --ip $board_ip --mask 255.255.255.0 --gw $linux_ip --mac $board_mac
"$imgmerge" --iap "$work/zm740-iap.hex" --user "$work/zm740-app.hex" --lib "$work/netconfig.hex" --out "$work/v1" \
  >"$work/merge.out" 2>&1 || { cat "$work/merge.out"; fail "imgmerge"; }
pack() {  # pack NAME HEX: upgen's upgrade image of HEX as version 1.2
  "$upgen" --major 1 --minor 2 -o "$work/$1.upg" "$2" >"$work/upgen.out" 2>&1 || fail "upgen $2: $(cat "$work/upgen.out")"
}
pack v2 "$arm_bin/zm740-app-v2.hex"
sum=$("$upgen" --verify "$work/v2.upg" | sed -n 's/.*checksum \(0x[0-9A-F]*\)$/\1/p')
[ -n "$sum" ] || fail "upgen --verify gave no checksum"
spoil() {  # spoil NAME PYTHON-STATEMENT: v2.upg with the statement run on `image`, a bytearray
  python3 -c 'import sys; image = bytearray(open(sys.argv[1], "rb").read()); exec(sys.argv[3]); open(sys.argv[2], "wb").write(image)' \
    "$work/v2.upg" "$work/$1.upg" "$2"
}
spoil marker 'image[1] = 0xBC'
spoil sum 'image[11] ^= 1'
spoil length 'image[4:8] = (0x70004).to_bytes(4, "big")'
# Images of other slots: the application's HEX moved below its slot, and the IAP's own.
arm-none-eabi-objcopy -I ihex -O ihex --change-addresses -0x8000 "$arm_bin/zm740-app-v2.hex" "$work/below.hex"
pack below "$work/below.hex"
pack iap "$arm_bin/zm740-iap.hex"
app_bytes=$(stat -c %s "$arm_bin/zm740-app-v2.bin")
started="IAP: 0x00010000: sealed, $app_bytes bytes: starting it"

# put FILE: the real client's upload; what it says, on one line.
put() { tftp -m octet $board_ip -c put "$1" upgrade.img 2>&1 | tr '\n' ' ' | sed 's/ $//'; }
board() {  # board: the board from the merged flash, its flash kept in $work/flash.bin
  "$board_program" --image "$work/v1.bin" --flash-file "$work/flash.bin" --tap $tap \
    >"$work/board.out" 2>"$work/emulator.out" &
  board_pid=$!
  board_says "$board_ip up" || fail "the application did not come up: $(cat "$work/board.out" "$work/emulator.out")"
}
# serving VERSION WHEN: the application VERSION answers ping, it alone said its version, and the chip started once.
serving() {
  ping -c 2 -i 0.2 -W 2 -q $board_ip >/dev/null || fail "$2: ping not answered"
  [ "$(grep '^sample firmware ' "$work/board.out")" = "sample firmware $1" ] ||
    fail "$2: the version lines are not 'sample firmware $1' alone: $(cat "$work/board.out")"
  [ "$(grep -c "^IAP: 0x00010000: sealed, " "$work/board.out")" = 1 ] ||
    fail "$2: the chip started again: $(cat "$work/board.out")"
}
exit_line() {  # exit_line WHEN ERE: the board's flash operations, power cuts and resets
  grep -Eqx "zm740-board: $2" "$work/emulator.out" || fail "$1: exit line: $(grep operations "$work/emulator.out")"
}
wire_up

# One run for every refusal.
board
serving 1.0 "at start"
# NAME:WHAT THE CLIENT SAYS (a pattern)
for case in \
  "marker:Error code 0: not an upgrade image: marker AA BC, expected AA BB" \
  "sum:Error code 0: image byte sum $sum, the header says 0x????????" \
  "length:Error code 3: image length 458756 runs past the application slot's end 0x70000" \
  "below:Error code 0: image byte 0x08000 is 0x??: below the application slot all must be 0" \
  "iap:Error code 0: image length $(($(stat -c %s "$work/iap.upg") - 16)) does not reach past the application slot's start 0x10000"; do
  name=${case%%:*} expected=${case#*:}
  said=$(put "$work/$name.upg")
  # shellcheck disable=SC2053 # a pattern: ? stands for a digit of the sum or the byte
  [[ $said == $expected ]] || fail "$name: the client said '$said', expected '$expected'"
  serving 1.0 "after $name"
done

# A client killed mid-transfer: others are busy until the service gives it up.
printf 'mode octet\ntrace\nput %s upgrade.img\n' "$work/v2.upg" | tftp $board_ip >"$work/cut.out" 2>&1 &
cut_pid=$!
for _ in $(seq 100); do grep -q "received ACK <block=40>" "$work/cut.out" && break; sleep 0.05; done
kill "$cut_pid"
wait "$cut_pid" 2>/dev/null || true
grep -q "received ACK <block=40>" "$work/cut.out" || fail "cut: the upload did not get to block 40: $(cat "$work/cut.out")"
busy="Error code 0: busy: another upgrade is being received, try again later"
[ "$(put "$work/marker.upg")" = "$busy" ] || fail "cut: a second upload was not refused as busy"
cut_at=$SECONDS
while [ "$(put "$work/marker.upg")" = "$busy" ]; do
  [ $((SECONDS - cut_at)) -lt 8 ] || fail "cut: still busy after 8 s"
  sleep 0.5
done
[[ "$(put "$work/marker.upg")" == *"not an upgrade image"* ]] || fail "cut: the service did not take a new upload"
ready_after=$((SECONDS - cut_at))
serving 1.0 "after the cut"

# A client that sends a block twice and one ahead of its turn, and pauses
# while the real client asks: its image's wrong sum is refused at the end,
# the sum the service counted the image's own, every block taken once.
python3 "$here/tftp_sender.py" $board_ip "$work/sum.upg" --twice 5 --early 9 \
  --during 20 "tftp -m octet $board_ip -c put $work/v2.upg upgrade.img" >"$work/sender.out" ||
  fail "the odd client: $(cat "$work/sender.out")"
for line in "block 5 sent twice: acknowledged again" "block 10 ahead of its turn: not acknowledged" \
  "during block 20: $busy" "error 0: image byte sum $sum, the header says 0x"; do
  grep -qF -- "$line" "$work/sender.out" || fail "the odd client: no '$line' in: $(cat "$work/sender.out")"
done
serving 1.0 "after the odd client"
! grep -q "staged" "$work/board.out" || fail "a refused upload was staged: $(cat "$work/board.out")"
stop_board
exit_line refusals "[0-9]+ flash operations, 0 power cuts, 0 resets"

# The upgrade.
board
upload_began=$(date +%s%N)
said=$(tftp -v -m octet $board_ip -c put "$work/v2.upg" upgrade.img 2>&1)
upload_ms=$((($(date +%s%N) - upload_began) / 1000000))
grep -q "^Sent $(stat -c %s "$work/v2.upg") bytes" <<<"$said" || fail "upgrade: the client said: $said"
board_says "sample firmware 1.2" || fail "upgrade: 1.2 did not start: $(cat "$work/board.out")"
expected="upgrade 1.0 -> 1.2 staged
IAP: upgrade 1.2: copying $app_bytes bytes
IAP: upgrade 1.2 copied
$started
network settings: configuration record
TCP sequence numbers: keyed by the record's secret
sample firmware 1.2"
[ "$(sed -n '/^upgrade /,/^sample firmware/p' "$work/board.out")" = "$expected" ] ||
  fail "upgrade: UART1 said: $(cat "$work/board.out")"
ping -c 2 -i 0.2 -W 2 -q $board_ip >/dev/null || fail "upgrade: 1.2 does not answer ping"
stop_board
exit_line upgrade "[0-9]+ flash operations, 0 power cuts, 1 resets"
operations=$(sed -n 's/^zm740-board: \([0-9]*\) flash operations.*/\1/p' "$work/emulator.out")

# The restart: 1.2 straight away.
board
serving 1.2 "restart"
! grep -q "IAP: upgrade" "$work/board.out" || fail "restart: copied again: $(cat "$work/board.out")"
stop_board
exit_line restart "0 flash operations, 0 power cuts, 0 resets"
# The native board: no flash, so the first erase fails and nothing resets.
start_board "$board_program"
said=$(put "$work/v2.upg")
[ "$said" = "Error code 0: cannot erase the staging slot at 0x00080000" ] || fail "native board: the client said '$said'"
ping -c 2 -i 0.2 -W 2 -q $board_ip >/dev/null || fail "native board: ping not answered after the upload"
! grep -q "staged" "$work/board.out" || fail "native board: staged: $(cat "$work/board.out")"
stop_board

echo "PASS: 1.0 -> 1.2 through tftp: $(stat -c %s "$work/v2.upg") bytes uploaded in $upload_ms ms, $operations flash" \
  "operations (staging and copy), 1.2 started again without a copy; refused: wrong marker, sum and length, two" \
  "images of other slots, a second client, a killed one (ready again after ${ready_after} s); duplicate and early" \
  "blocks taken once; the native board refuses for want of flash ($((SECONDS - began)) s)"
