#!/usr/bin/env bash
# The chip's own image on the emulated chip against Linux in a namespace:
# instructions executed per payload byte for TCP receive (port 9) and send
# (port 19) through zm740sock, counted by the emulator, and its speed.
set -euo pipefail
cd "$(dirname "$0")/.."
image=$(pwd)/build/arm/bin/zm740-sample.hex
. bench/board_segment.sh "emulated chip" "$image"

mebibytes=${CHIP_BENCH_MIB:-4}
work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT
wire_up
"$root/build/host/bin/zm740-board" --image "$image" --tap $tap --ip $board_ip --mask 255.255.255.0 --gw $linux_ip \
  --mac $board_mac >"$work/board.out" 2>&1 &
board_pid=$!
board_says "$board_ip up" || fail "the emulated chip did not come up"
echo "## the chip image on the emulated chip, $mebibytes MiB each way (the chip's wire: 8 cycles a byte at 100 MHz)"
while read -r name perByte rate; do
  if [ "$name" = idle ]; then
    echo "idle, 6 echo connections open: $perByte instructions a second (the main loop's waits and lwIP's timers)"
    continue
  fi
  echo "TCP $name through zm740sock: $perByte instructions per payload byte at $rate MB/s (goal 8, moonshot 4)"
done < <(PYTHONDONTWRITEBYTECODE=1 python3 bench/chip_rates.py $board_ip "$board_pid" "$work/board.out" "$mebibytes")
stop_board
grep -o '[0-9]* instructions emulated in .*' "$work/board.out" | sed 's/^/emulated chip, the run above (mostly waiting for the wire): /'

# What the emulator can do: a busy Thumb loop under the tick's FIQs (the
# emulator tests' program) for two seconds.
busy=$root/build/host/tests/emu/programs/interrupts.bin
if [ -f "$busy" ]; then
  "$root/build/host/bin/zm740-board" --image "$busy" --tap $tap >"$work/board.out" 2>&1 &
  board_pid=$!
  sleep 2
  stop_board
  grep -o '[0-9]* instructions emulated in .*' "$work/board.out" | sed 's/^/emulated chip, a busy Thumb loop: /'
fi
