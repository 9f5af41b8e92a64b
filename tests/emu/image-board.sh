#!/usr/bin/env bash
# A board program for the network tests (tests/net/net_test.sh CASE THIS JUNK)
# that runs the chip image $ZM740_IMAGE on $ZM740_BOARD's emulated chip.
# The image takes its settings from the configuration record, so --ip, --mask,
# --gw, --mac and the wire's options pass through; the control FIFO's
# commands are the native firmware's: the FIFO is only drained, and options
# only the native firmware has are refused by the board.
set -euo pipefail
: "${ZM740_BOARD:?the zm740-board program}" "${ZM740_IMAGE:?the chip image (.hex or .bin)}"

args=() fifo=
while [ $# -gt 0 ]; do
  case $1 in
    --control|--phy-control) fifo=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

drain=
if [ -n "$fifo" ]; then
  # Opened read-write: never at end of file, and no writer blocks on open.
  exec 3<>"$fifo"
  cat <&3 >/dev/null &
  drain=$!
fi
"$ZM740_BOARD" --image "$ZM740_IMAGE" "${args[@]}" &
board=$!
trap 'kill "$board" 2>/dev/null || true' TERM INT
status=0
wait "$board" || status=$?
# A signal ends the first wait early: wait for the board itself.
kill -0 "$board" 2>/dev/null && { wait "$board" || status=$?; }
[ -n "$drain" ] && kill "$drain" 2>/dev/null
exit $status
