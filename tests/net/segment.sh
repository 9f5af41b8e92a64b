# Linux and zm740-board on one Ethernet segment inside a network namespace:
# a tap device is Linux's side (10.77.0.1/24), the board is 10.77.0.2.
# Sourced by the network tests and the network bench, after
#   enter_own_netns "$0" "$@"
# as their first step; the board's output goes to $work/board.out.

tap=ztap0 linux_ip=10.77.0.1 board_ip=10.77.0.2 board_mac=02:11:22:33:44:55
board_pid=

# shellcheck source=../support/skip.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/skip.sh"

# Runs the calling script again in a network namespace of its own (skipped
# where no tap device can be made).
enter_own_netns() {
  [ -c /dev/net/tun ] || skip "/dev/net/tun is absent, the board cannot be wired to Linux"
  [ "${ZM740_IN_NETNS:-}" = 1 ] && return 0
  local script=$1 userns=()
  shift
  [ "$(id -u)" = 0 ] || userns=(-r)
  exec unshare "${userns[@]}" -n env ZM740_IN_NETNS=1 bash "$script" "$@"
}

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

wire_up() {
  ip link set lo up
  ip tuntap add dev $tap mode tap
  ip addr add $linux_ip/24 dev $tap
  ip link set $tap up
  mkfifo "$work/control"
}

# start_board BOARD [OPTION...]: the board on the segment, its control FIFO
# at $work/control.
start_board() {
  local board=$1
  shift
  ip link show $tap >/dev/null 2>&1 || wire_up
  "$board" --tap $tap --ip $board_ip --mask 255.255.255.0 --gw $linux_ip --mac $board_mac \
    --control "$work/control" "$@" >"$work/board.out" 2>&1 &
  board_pid=$!
  board_says "$board_ip up" || fail "the board did not come up"
}

stop_board() {
  [ -n "$board_pid" ] || return 0
  kill "$board_pid" 2>/dev/null || true
  wait "$board_pid" 2>/dev/null || true
  board_pid=
}
