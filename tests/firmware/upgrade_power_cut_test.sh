#!/usr/bin/env bash
# A power cut during each flash operation of one whole field upgrade on the
# emulated chip: the merged v1 flash (IAP, application, network record)
# booted, v2 pushed with Debian's tftp client, the service staging it and
# marking it pending, the reset, the boot loader's copy and its DONE mark.
# One run without a cut counts the operations; then every point 1..total
# runs from a fresh flash file, six at once, each in a network namespace of
# its own (upgrade_power_cut_point.sh). A cut up to and during the PEND mark
# must leave v1 running, the push failed and nothing pending for the boot
# loader; a cut after it, v2 copied and running and the push done; never a halted chip or a slot holding neither image whole.
# A few chips left on v1 take a second push, which must end on v2.
# usage: upgrade_power_cut_test.sh ARM_BUILD_DIR BOARD IMGMERGE UPGEN
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
# shellcheck source=upgrade_images.sh
. "$here/upgrade_images.sh"
arm_bin=$1/bin board_program=$2 imgmerge=$3 upgen=$4
points_at_once=6
[ -f "$arm_bin/zm740-iap.hex" ] || skip "no IAP boot loader in $arm_bin (./kit build arm)"
command -v tftp >/dev/null || skip "no tftp client (tftp-hpa) to push the upgrade"
[ -c /dev/net/tun ] || skip "/dev/net/tun is absent, the board cannot be wired to Linux"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_upgrade_images "$arm_bin" "$upgen"
"$board_program" --record-hex "$work/netconfig.hex" --ip $board_ip --mask 255.255.255.0 --gw $linux_ip --mac $board_mac
"$imgmerge" --iap "$arm_bin/zm740-iap.hex" --user "$arm_bin/zm740-app.hex" --lib "$work/netconfig.hex" \
  --bin-dir "$work" --out "$work/v1" >"$work/merge.out" 2>&1 || { cat "$work/merge.out"; fail "imgmerge"; }
$stage_upgrade stage "$work/v1.bin" "$work/v2.img" "$work/staged.bin"
$stage_upgrade stage "$work/v1.bin" "$work/v2.img" "$work/staged-done.bin" done
point() { bash "$here/upgrade_power_cut_point.sh" "$board_program" "$work" "$@"; }

# The whole upgrade once, uncut; the copy alone from the hand-staged flash.
read -r _ outcome tftp iap ops cuts resets <<<"$(point 0)"
[ "$outcome $tftp $iap $cuts $resets" = "v2 tftp=ok iap=copied cuts=0 resets=1" ] ||
  fail "the upgrade without a cut: $outcome $tftp $iap $cuts $resets"
total=${ops#ops=}
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "$work/point-0/flash.bin" "$work/staged-done.bin" <<'PY' ||
import sys
from stage_upgrade import STAGE_STATE
pushed, by_hand = (open(name, 'rb').read()[STAGE_STATE:] for name in sys.argv[1:])
sys.exit(0 if pushed == by_hand else 1)
PY
  fail "the service staged other bytes than the image"
read -r _ copy_ops <<<"$(point copy)"
[ -n "$copy_ops" ] || fail "no count of the copy's operations: $(tail -3 "$work/point-copy/emulator.out")"
pending_mark=$((total - copy_ops))
echo "one upgrade: $total flash operations: $((pending_mark - 1)) staging, the PEND mark (#$pending_mark)," \
  "$((copy_ops - 1)) of the copy, the DONE mark (#$total)"

# Every point; a second push after the first cut, one amid the staging and the cut PEND mark.
start=$SECONDS
for n in $(seq "$total"); do
  case $n in 1 | $((pending_mark / 2)) | "$pending_mark") echo "$n again" ;; *) echo "$n" ;; esac
done | xargs -P $points_at_once -L 1 bash "$here/upgrade_power_cut_point.sh" "$board_program" "$work" \
  >"$work/results" 2>&1 || true
wall=$((SECONDS - start))

on_v1=0 on_v2=0 stuck=0 wrong=()
for n in $(seq "$total"); do
  result=$(grep -m1 "^$n " "$work/results" || echo "$n stuck: no result")
  read -r _ outcome tftp iap _ cuts _ <<<"$result"
  case $outcome in
    v1) on_v1=$((on_v1 + 1)) ;;
    v2) on_v2=$((on_v2 + 1)) ;;
    *)
      stuck=$((stuck + 1))
      wrong+=("$result")
      continue
      ;;
  esac
  # Before the mark the boot loader must find nothing pending, not refuse a half-staged image.
  if [ "$n" -le "$pending_mark" ]; then expected="v1 tftp=failed iap=none"; else expected="v2 tftp=ok iap=copied"; fi
  [ "$outcome $tftp $iap $cuts" = "$expected cuts=1" ] || wrong+=("$result (expected $expected cuts=1)")
done
again=$(grep -c "again=ok" "$work/results" || true)
echo "$total points: $on_v1 on v1, $on_v2 on v2, $stuck stuck; $again second pushes ended on v2" \
  "($wall s, $points_at_once at once)"
[ "$again" = 3 ] || wrong+=("second pushes: $again of 3 ended on v2")
if [ ${#wrong[@]} -gt 0 ]; then
  printf '  %s\n' "${wrong[@]}"
  grep -v "^[0-9]* v[12] " "$work/results" | head -20 || true
  fail "${#wrong[@]} points did not end as they should"
fi
echo "PASS: a power cut during each of the $total flash operations of an upgrade left v1 up to the PEND mark, v2 after it"
