#!/usr/bin/env bash
# The board's services through zm740sock against the same services written on
# lwIP's raw API (--baseline-lwip), with Linux as the peer in a namespace:
# receive (port 9), send (port 19, copying and zero-copy), echo, connection
# churn, ping round trip, and the frames the MAC's FIFO lost in each run.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/board_segment.sh "network bench"

board_program=$root/build/host/bin/zm740-board
mebibytes=${NET_BENCH_MIB:-8}
work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT

declare -A figure
run() {
  local name=$1
  shift
  start_board "$board_program" "$@"
  local line key value
  while read -r key value _; do
    figure[$name.$key]=$value
  done < <(PYTHONDONTWRITEBYTECODE=1 python3 bench/net_rates.py $board_ip "$mebibytes")
  figure[$name.ping]=$(ping -c 20 -i 0.05 -q $board_ip | sed -n 's|.* = [0-9.]*/\([0-9.]*\)/.*|\1|p')
  stop_board
  line=$(sed -n 's/.* \([0-9]*\) frames arrived, \([0-9]*\) lost.*/\2 of \1/p' "$work/board.out")
  figure[$name.lost]=${line:-?}
}

run lwip --baseline-lwip
run sock
run zero --zero-copy

ratio() { python3 -c "print(f'{$1 / $2:.2f}x')"; }
echo "## zm740-board against Linux: $mebibytes MiB per direction, whole path (trapped registers, MAC model, TAP)"
printf '| %-28s | %14s | %14s | %14s |\n' figure "lwIP raw API" zm740sock "zm740sock zero-copy"
printf '|%s|%s|%s|%s|\n' ------------------------------ ---------------- ---------------- ----------------
for key in receive send echo churn ping lost; do
  case $key in receive|send|echo) unit="MB/s" ;; churn) unit="conn/s" ;; ping) unit="ms avg" ;; lost) unit="FIFO lost" ;; esac
  printf '| %-28s | %14s | %14s | %14s |\n' "$key ($unit)" "${figure[lwip.$key]}" "${figure[sock.$key]}" "${figure[zero.$key]}"
done
echo "receive through ZM740NET_SocketRecv vs lwIP: $(ratio "${figure[sock.receive]}" "${figure[lwip.receive]}") (goal 0.9x, moonshot 0.97x)"
echo "send, copying vs lwIP: $(ratio "${figure[sock.send]}" "${figure[lwip.send]}") (goal 0.8x)"
echo "send, zero-copy vs lwIP: $(ratio "${figure[zero.send]}" "${figure[lwip.send]}") (goal 0.8x)"
