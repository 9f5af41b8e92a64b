#!/usr/bin/env bash
# What the sample's UART1 lines cost the network on both boards: echo round
# trips (median/99th percentile/worst) idle and during connection churn, the
# churn rate, and the frames the MAC's full FIFO lost, with churn alone and
# with a bulk stream into the discard service beside it. The board and the
# image may be given (UART_BENCH_BOARD, UART_BENCH_IMAGE) to set one build
# against another.
set -euo pipefail
cd "$(dirname "$0")/.."
board_program=${UART_BENCH_BOARD:-$(pwd)/build/host/bin/zm740-board}
image=${UART_BENCH_IMAGE:-$(pwd)/build/arm/bin/zm740-sample.hex}
. bench/board_segment.sh "UART1 lines against the network" "$board_program" "$image"

seconds=${UART_BENCH_SECONDS:-5}
work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT

run() {
  local name=$1 load=$2
  shift 2
  start_board "$board_program" "$@"
  local figures
  figures=$(PYTHONDONTWRITEBYTECODE=1 python3 bench/uart_lines.py $board_ip "$seconds" $load | tr '\n' ' ')
  stop_board
  local lost dropped
  lost=$(sed -n 's/.* \([0-9]*\) frames arrived, \([0-9]*\) lost.*/\2 of \1/p' "$work/board.out")
  dropped=$(grep -c '^debug: lines dropped: ' "$work/board.out" || true)
  printf '| %-6s | %-11s | %s| FIFO lost %s | drop notes %s |\n' "$name" "$load" "$figures" "${lost:-?}" "$dropped"
}

echo "## UART1 lines against the network: $seconds s of churn per run (echo round trips p50/p99/max)"
for load in churn bulk; do
  run native $load
  run image $load --image "$image"
done
