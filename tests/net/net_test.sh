#!/usr/bin/env bash
# One network test of zm740-board against Linux, inside a network namespace
# of its own: a tap device is Linux's side of the segment (10.77.0.1/24), the
# board is 10.77.0.2. usage: net_test.sh CASE BOARD JUNK
set -euo pipefail

[ -c /dev/net/tun ] || { echo "SKIP: /dev/net/tun is absent, the board cannot be wired to Linux"; exit 77; }

if [ "${ZM740_IN_NETNS:-}" != 1 ]; then
  userns=(); [ "$(id -u)" = 0 ] || userns=(-r)
  exec unshare "${userns[@]}" -n env ZM740_IN_NETNS=1 bash "$0" "$@"
fi

case_name=$1 board=$2 junk=$3
tap=ztap0 linux_ip=10.77.0.1 board_ip=10.77.0.2 board_mac=02:11:22:33:44:55
work=$(mktemp -d)
board_pid=

finish() {
  if [ -n "$board_pid" ]; then kill "$board_pid" 2>/dev/null || true; wait "$board_pid" 2>/dev/null || true; fi
  echo "--- board output"; cat "$work/board.out" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Waits (at most 5 s) for a line of the board's output.
board_says() {
  local i
  for i in $(seq 100); do
    grep -qF -- "$1" "$work/board.out" && return 0
    kill -0 "$board_pid" 2>/dev/null || fail "the board has ended"
    sleep 0.05
  done
  return 1
}

start_board() {
  ip link set lo up
  ip tuntap add dev $tap mode tap
  ip addr add $linux_ip/24 dev $tap
  ip link set $tap up
  mkfifo "$work/phy"
  "$board" --tap $tap --ip $board_ip --mask 255.255.255.0 --gw $linux_ip --mac $board_mac \
    --phy-control "$work/phy" "$@" >"$work/board.out" 2>&1 &
  board_pid=$!
  board_says "$board_ip up" || fail "the board did not come up"
}

resolved_mac() { ip neigh show $board_ip dev $tap | awk '/lladdr/ {print $3}'; }

answers_ping() { ping -c "$1" -i 0.2 -W 2 $board_ip >"$work/ping.out" 2>&1; }

case $case_name in
  arp)
    start_board --no-ping
    ping -c 1 -W 1 $board_ip >/dev/null 2>&1 || true  # any traffic makes Linux resolve the address
    [ "$(resolved_mac)" = $board_mac ] || fail "ARP: expected $board_mac, got '$(resolved_mac)'"
    ;;
  ping-on)
    start_board
    answers_ping 5 || { cat "$work/ping.out"; fail "ping not answered"; }
    grep -q ' 0% packet loss' "$work/ping.out" || fail "ping lost packets"
    ;;
  ping-off)
    start_board --no-ping
    if answers_ping 3; then fail "ping answered with ping disabled"; fi
    grep -q '100% packet loss' "$work/ping.out" || fail "some ping was answered"
    [ "$(resolved_mac)" = $board_mac ] || fail "the board did not take part in ARP"
    ;;
  phy)
    start_board
    for change in down:1 10half:4 10full:2 100half:16 100full:8; do
      echo "${change%%:*}" >"$work/phy"
      board_says "PHY change: ${change##*:} " || fail "PHY change ${change%%:*} not seen with code ${change##*:}"
    done
    answers_ping 2 || fail "ping not answered after the link changes"
    ;;
  junk)
    start_board
    "$junk" $tap 10000 $board_mac
    answers_ping 3 || { cat "$work/ping.out"; fail "ping not answered after the junk"; }
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
