#!/usr/bin/env bash
# Each processor mode's deepest stack use on the emulated chip under network
# work (the image-mode network cases: echo, many connections, sending, UDP,
# a PHY change, a SYN flood and connection churn), against the reserve the
# linker script gives it (firmware/chip/zm740-sections.ld). The figures come
# from the board's exit line: the start-up code paints the stacks, the
# emulator reads them back at the end of each case.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
image=$root/build/arm/bin/zm740-sample.hex board=$root/build/host/bin/zm740-board
for needed in "$image" "$board"; do
  [ -f "$needed" ] || { echo "## stack use: skipped (needs $needed)"; exit 0; }
done
if [ "$(id -u)" != 0 ] || [ ! -c /dev/net/tun ]; then
  echo "## stack use: skipped (needs root and /dev/net/tun for the network cases)"
  exit 0
fi

cases=(tcp-echo tcp-echo-parallel source udp-echo phy syn-flood soak)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "## deepest stack use of the chip image on the emulated chip, per network case"
for name in "${cases[@]}"; do
  # net_test.sh prints the board's output after its verdict.
  if ! SOAK_CYCLES=${STACK_BENCH_SOAK_CYCLES:-2000} ZM740_BOARD=$board ZM740_IMAGE=$image \
    bash tests/net/net_test.sh "$name" tests/emu/image-board.sh "$root/build/host/bin/zm740-junk" >"$work/$name.out" 2>&1; then
    grep -E '^(FAIL|SKIP)' "$work/$name.out" || true
    echo "case $name failed: its figures are left out" >&2
    exit 1
  fi
  line=$(grep -o 'deepest stack use: .*' "$work/$name.out" | tail -1)
  [ -n "$line" ] || { echo "case $name: the board printed no stack use" >&2; exit 1; }
  echo "$name: ${line#deepest stack use: }"
  echo "$name: ${line#deepest stack use: }" >>"$work/all"
done
# The deepest of every case, per mode, and what the reserve leaves.
tr ',' '\n' <"$work/all" | sed 's/^[a-z0-9-]*: //' | awk '
  { mode = $1; used = $2; reserve = $4
    if (!(mode in deepest) || used > deepest[mode]) deepest[mode] = used
    reserves[mode] = reserve; if (!(mode in order)) order[mode] = ++n; names[order[mode]] = mode }
  END { for (i = 1; i <= n; ++i) { m = names[i]
          printf "%s: deepest %d of %d bytes (%d left)\n", m, deepest[m], reserves[m], reserves[m] - deepest[m] } }'
