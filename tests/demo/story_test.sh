#!/usr/bin/env bash
# ./kit demo's story (demo/story.sh) on the builds given, what it printed
# checked: upgen verifies the image, imgmerge merges the flash, the chip boots
# it and answers ping and both echoes, and UART1 starts with the IAP stub
# starting the sealed application 1.0; then 1.2, pushed with tftp, is staged,
# copied by the IAP stub, started and answers ping. It runs on what ./kit demo alone sets up
# and builds: a PATH of the demo's packages' programs (with what they depend
# on and Debian's essential ones) and the zm740-demo targets' products.
# usage: story_test.sh HOST_BUILD ARM_BUILD NINJA
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
host=$1 arm_bin=$2/bin ninja=$3
[ -f "$arm_bin/zm740-app.bin" ] || skip "no chip images in $arm_bin (./kit build arm)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packages=$("$here/../../kit" packages demo)
# shellcheck disable=SC2086
python3 "$here/demo_only.py" "$ninja" "$host" "$2" "$work" $packages || fail "the demo's programs could not be laid out"
out=$work/story.out
status=0
PATH=$work/path timeout 240 bash "$here/../../demo/story.sh" "$work/host" "$work/arm" >"$out" 2>&1 || status=$?
cat "$out"
[ $status = 0 ] || fail "the demo ended with status $status"
not_run=$(sed -n 's/^not run: //p' "$out")
[ -z "$not_run" ] || skip "the demo's boot: $not_run"

said() {  # said WHAT ERE: the demo printed a line matching ERE
  grep -Eq -- "$2" "$out" || fail "$1: no line matching $2"
}
said "upgen --verify" '^/.*/zm740-app\.upg: ok: version 1\.0, [0-9]+ image bytes, checksum 0x[0-9A-F]{8}$'
said "imgmerge" '^map of /.*/flash\.bin \([0-9]+ bytes\):$'
said "ping" '^3 packets transmitted, 3 received, 0% packet loss'
said "the TCP echo" "^TCP echo \(port 7\): sent '(.+)', got back '\1'\$"
said "the UDP echo" "^UDP echo \(port 7\): sent '(.+)', got back '\1'\$"
said "TCP receive, counted" '^  receive: [0-9.]+ instructions per payload byte, [0-9.]+ MB/s$'
said "TCP send, counted" '^  send: [0-9.]+ instructions per payload byte, [0-9.]+ MB/s$'
said "idle, counted" '^  idle: [0-9]+ instructions a second with echo connections open and quiet'

said "the upgrade's upload" "^sent $(stat -L -c %s "$work/host/demo/zm740-app-v2.upg") bytes in [0-9]+ ms\$"
pings=$(sed -n '/^== field upgrade/,$p' "$out" | grep -c '^3 packets transmitted, 3 received, 0% packet loss') || true
[ "$pings" = 1 ] || fail "1.2 did not answer ping after the upgrade"

uart=$(sed -n 's/^UART1| //p' "$out")
app_bytes=$(stat -L -c %s "$work/arm/bin/zm740-app.bin")
boot() {  # boot VERSION: what UART1 says from the IAP stub's start to the application's
  echo "IAP: 0x00010000: sealed, $app_bytes bytes: starting it
network settings: configuration record
TCP sequence numbers: keyed by the record's secret
sample firmware $1
sample: $board_ip up, ping answered"
}
expected=$(boot 1.0)
[ "$(head -n 5 <<<"$uart")" = "$expected" ] || fail "UART1 began otherwise; expected:"$'\n'"$expected"
grep -Eq "^slot [0-9]+: connected $linux_ip:[0-9]+ to port 7\$" <<<"$uart" || fail "UART1 shows no TCP connection to the echo"
expected="upgrade 1.0 -> 1.2 staged
IAP: upgrade 1.2: copying $(stat -L -c %s "$work/arm/bin/zm740-app-v2.bin") bytes
IAP: upgrade 1.2 copied
$(boot 1.2)"
[ "$(sed -n '/^upgrade /,/^sample: /p' <<<"$uart")" = "$expected" ] ||
  fail "UART1 told the upgrade otherwise; expected:"$'\n'"$expected"
echo "PASS: the demo's flash booted, answered ping and both echoes, took the upgrade to 1.2 through tftp and answered" \
  "ping again, and said the expected lines on UART1"
