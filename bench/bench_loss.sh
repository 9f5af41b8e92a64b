#!/usr/bin/env bash
# What loss costs a TCP echo: 1 MiB echoed through the board, native and on
# the emulated chip, on a clean wire, at 1 % loss + 1 % reordering and at 2 %
# loss (the board's seeded wire, both directions), beside the same echo
# between two Linux namespaces with nftables dropping the same share both ways
# (nftables cannot reorder; this kernel has no netem). Prints min/median/max
# seconds and each lossy/clean ratio of the medians; exits 1 when a board's
# ratio at 1 %/1 % is over the bar of 3x (the goal: within 1.5x of Linux's).
set -euo pipefail
cd "$(dirname "$0")/.."
image=$(pwd)/build/arm/bin/zm740-sample.hex
. bench/board_segment.sh "loss bench" "$image"

runs=${LOSS_BENCH_RUNS:-10}
export ZM740_BOARD=$root/build/host/bin/zm740-board ZM740_IMAGE=$image
bar=3.0 goal=1.5
peer_ns=zm740-loss-peer-$$ peer_ip=10.78.0.2 echo_port=7
work=$(mktemp -d)
linux_server=
stop_linux() {
  [ -n "$linux_server" ] && kill "$linux_server" 2>/dev/null && wait "$linux_server" 2>/dev/null || true
  ip netns del "$peer_ns" 2>/dev/null || true
}
trap 'stop_board; stop_linux; rm -rf "$work"' EXIT

declare -A times
echo_runs() { PYTHONDONTWRITEBYTECODE=1 python3 bench/loss_echo.py "$1" "$echo_port" 1 "$runs"; }

board_wire() {
  local mode=$1 wire=$2
  shift 2
  local program=$ZM740_BOARD
  [ "$mode" = chip ] && program=$root/tests/emu/image-board.sh
  start_board "$program" "$@"
  times[$mode.$wire]=$(echo_runs $board_ip)
  stop_board
}

linux_wire() {
  local wire=$1 percent=$2
  ip netns exec "$peer_ns" nft flush ruleset
  if [ "$percent" != 0 ]; then
    ip netns exec "$peer_ns" nft -f - <<NFT
table inet loss {
  chain in { type filter hook input priority 0; meta l4proto tcp numgen random mod 100 < $percent drop; }
  chain out { type filter hook output priority 0; meta l4proto tcp numgen random mod 100 < $percent drop; }
}
NFT
  fi
  times[linux.$wire]=$(echo_runs $peer_ip)
}

for mode in native chip; do
  board_wire $mode clean
  board_wire $mode lossy --wire-loss 1 --wire-reorder 1
  board_wire $mode loss2 --wire-loss 2
done

ip netns add "$peer_ns"
ip link add zm740-loss0 type veth peer name zm740-loss1
ip link set zm740-loss1 netns "$peer_ns"
ip addr add 10.78.0.1/24 dev zm740-loss0
ip link set zm740-loss0 up
ip netns exec "$peer_ns" ip addr add $peer_ip/24 dev zm740-loss1
ip netns exec "$peer_ns" ip link set zm740-loss1 up
ip netns exec "$peer_ns" ip link set lo up
# Frames of one MSS each, as the board sends them: with offloads on, Linux
# hands 64 KiB bursts to the veth pair and a drop rule sees few packets.
ethtool -K zm740-loss0 tso off gso off gro off >/dev/null
ip netns exec "$peer_ns" ethtool -K zm740-loss1 tso off gso off gro off >/dev/null
ip netns exec "$peer_ns" python3 bench/linux_echo_server.py $echo_port &
linux_server=$!
sleep 0.5
linux_wire clean 0
linux_wire lossy 1
linux_wire loss2 2

declare -A key
echo "## loss: 1 MiB echoed, $runs runs a wire (seconds: min / median / max; ratio of medians to the clean wire)"
printf '| %-26s | %-24s | %-24s | %-24s |\n' peer "clean" "1 % loss + 1 % reorder" "2 % loss"
printf '|%s|%s|%s|%s|\n' ---------------------------- -------------------------- -------------------------- --------------------------
for mode in native chip linux; do
  row=()
  for wire in clean lossy loss2; do
    read -r low median high < <(python3 -c 'import statistics,sys; t=sorted(map(float,sys.argv[1:])); print(t[0], statistics.median(t), t[-1])' ${times[$mode.$wire]})
    key[$mode.$wire]=$median
    cell=$(printf '%.3f / %.3f / %.3f' "$low" "$median" "$high")
    [ $wire != clean ] && cell="$cell ($(python3 -c "print(f'{$median / ${key[$mode.clean]}:.1f}x')"))"
    row+=("$cell")
  done
  case $mode in native) name="zm740-board" ;; chip) name="zm740-board, emulated chip" ;; linux) name="Linux to Linux (no reorder)" ;; esac
  printf '| %-26s | %-24s | %-24s | %-24s |\n' "$name" "${row[@]}"
done
status=0
for mode in native chip; do
  verdict=$(python3 -c "
board = ${key[$mode.lossy]} / ${key[$mode.clean]}
linux = ${key[linux.lossy]} / ${key[linux.clean]}
print(f'{board:.1f}x at 1 %/1 % (bar $bar, goal within $goal of Linux\'s {linux:.1f}x: {board / linux:.2f}x)' + (' BELOW THE BAR' if board > $bar else ''))")
  echo "$mode: $verdict"
  case $verdict in *BELOW*) status=1 ;; esac
done
exit $status
