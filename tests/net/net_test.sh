#!/usr/bin/env bash
# One network test of zm740-board against Linux, inside a network namespace
# of its own: a tap device is Linux's side of the segment (10.77.0.1/24), the
# board is 10.77.0.2. usage: net_test.sh CASE BOARD JUNK [CAPTURES]
# The board's wire of each case is kept as CAPTURES/CASE.pcap.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=segment.sh
. "$here/segment.sh"
enter_own_netns "$0" "$@"

case_name=$1 board_program=$2 junk=$3 captures=${4:-}
if [ -n "${ZM740_IMAGE:-}" ] && [ ! -f "$ZM740_IMAGE" ]; then
  skip "no chip image at $ZM740_IMAGE (./kit build arm makes it)"
fi
work=$(mktemp -d)
pcap=$work/wire.pcap
if [ -n "$captures" ]; then mkdir -p "$captures"; pcap=$captures/$case_name.pcap; fi

finish() {
  stop_board
  echo "--- board output"; cat "$work/board.out" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

board() { start_board "$board_program" --pcap "$pcap" "$@"; }

# A case of Linux's own sockets against the board's services (linux_peer.py).
peer() {
  BOARD_IP=$board_ip BOARD_MAC=$board_mac LINUX_IP=$linux_ip TAP=$tap CONTROL=$work/control BOARD_OUT=$work/board.out PCAP=$pcap \
    PYTHONDONTWRITEBYTECODE=1 timeout 600 python3 "$here/linux_peer.py" "$@" || fail "$1"
}

# Stops the board and checks that its lwIP pools were back where they started.
stop_board_pools_back() {
  stop_board
  local line
  line=$(grep '^pools: ' "$work/board.out" | tail -1)
  [[ $line =~ ^pools:\ in\ use\ ([0-9]+),\ at\ start\ ([0-9]+)$ ]] || fail "no pools line at exit"
  [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] || fail "at exit $line"
}

# Sends COUNT junk frames, then stops the board and checks that its MAC took
# at least JUNK_SEEN_PERCENT of those the tap handed over (what its FIFO then
# lost is counted, not held against it). The board must serve in between.
# Seen: 10,007 of 10,000 (the junk and the ping) on both modes, idle and on
# two busy cores; 2,480 when the sender never backed off.
JUNK_SEEN_PERCENT=90
junk_then() {
  local count=$1 handed line
  shift
  handed=$("$junk" $tap "$count" $board_mac) || fail "the junk sender failed"
  echo "$handed"
  "$@"
  stop_board
  line=$(grep -E '^zm740-board: [0-9]+ frames arrived' "$work/board.out" | tail -1)
  [[ $line =~ ([0-9]+)\ frames\ arrived,\ ([0-9]+)\ lost ]] || fail "no frame count at exit"
  local arrived=${BASH_REMATCH[1]} lost=${BASH_REMATCH[2]} taken=${handed%% *}
  echo "junk: $taken handed over by the tap, $arrived frames reached the MAC ($lost of them lost to its full FIFO)"
  [ $((arrived * 100)) -ge $((taken * JUNK_SEEN_PERCENT)) ] ||
    fail "only $arrived of $taken junk frames reached the board's MAC"
}

resolved_mac() { ip neigh show $board_ip dev $tap | awk '/lladdr/ {print $3}'; }

answers_ping() { ping -c "$1" -i 0.2 -W 2 $board_ip >"$work/ping.out" 2>&1; }
answers_ping_after_junk() { answers_ping 3 || { cat "$work/ping.out"; fail "ping not answered after the junk"; }; }

case $case_name in
  arp)
    board --no-ping
    ping -c 1 -W 1 $board_ip >/dev/null 2>&1 || true  # any traffic makes Linux resolve the address
    [ "$(resolved_mac)" = $board_mac ] || fail "ARP: expected $board_mac, got '$(resolved_mac)'"
    ;;
  ping-on)
    board
    answers_ping 5 || { cat "$work/ping.out"; fail "ping not answered"; }
    grep -q ' 0% packet loss' "$work/ping.out" || fail "ping lost packets"
    ;;
  ping-off)
    board --no-ping
    if answers_ping 3; then fail "ping answered with ping disabled"; fi
    grep -q '100% packet loss' "$work/ping.out" || fail "some ping was answered"
    [ "$(resolved_mac)" = $board_mac ] || fail "the board did not take part in ARP"
    ;;
  phy)
    board
    for change in down:1 10half:4 10full:2 100half:16 100full:8; do
      echo "${change%%:*}" >"$work/control"
      board_says "PHY change: ${change##*:} " || fail "PHY change ${change%%:*} not seen with code ${change##*:}"
    done
    answers_ping 2 || fail "ping not answered after the link changes"
    ;;
  junk)
    board
    junk_then 10000 answers_ping_after_junk
    ;;
  junk-million)
    board
    junk_then 1000000 peer tcp-echo
    ;;
  tcp-echo-parallel)
    board --ring 2920  # twelve connection slots: the default ring leaves room for six
    peer $case_name
    stop_board_pools_back
    ;;
  tcp-echo|echo-half-close|udp-echo|discard|source|close-disconnect|close-reset|peer-close|peer-reset| \
  udp-persistent|arp-failure|rexmit-backoff|mss-88|mss-536|syn-flood|syn-flood-hping3|bad-ack)
    board
    peer $case_name
    stop_board_pools_back
    ;;
  slots)
    board
    CONNECTION_SLOTS=6 peer slots  # the sample's plan at the default ring of 5840 bytes
    stop_board_pools_back
    ;;
  isn)
    board
    if [ -n "${ZM740_IMAGE:-}" ]; then
      board_says "TCP sequence numbers: keyed by the record's secret" || fail "the image did not take the record's secret"
    fi
    peer isn
    stop_board_pools_back
    ;;
  keepalive)
    board --keepalive 2,1,3
    KEEPALIVE=2,1,3 peer keepalive
    ;;
  zero-copy-source)
    board --zero-copy --wire-loss 2
    peer zero-copy-source
    ;;
  window-512|window-1460|window-5840)
    start_board "$board_program" --pcap "${pcap%.pcap}-clean.pcap" --ring "${case_name#window-}"
    RING=${case_name#window-} CLEAN_RESULT=$work/clean peer window
    stop_board
    board --ring "${case_name#window-}" --wire-loss 1 --wire-reorder 1
    RING=${case_name#window-} CLEAN_SECONDS=$(cat "$work/clean") peer window
    ;;
  connect-out)
    board --connect $linux_ip:7777
    CONNECT_PORT=7777 peer connect-out
    ;;
  soak)
    board
    peer soak
    stop_board_pools_back
    ;;
  uart-withheld)
    board
    peer uart-withheld
    stop_board_pools_back
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
