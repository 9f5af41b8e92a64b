#!/usr/bin/env bash
# Network cases on a busy host: everything this script starts shares two
# cores, as on a small CI machine, with a busy loop per core beside it.
# usage: busy_host.sh BOARDS CASE BOARD JUNK [CAPTURES]
# BOARDS boards run net_test.sh CASE at once, each in a namespace of its own;
# the run passes when every one of them does.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
boards=$1 case_name=$2 board_program=$3 junk=$4 captures=${5:-}

# The first two cores this process may use.
cores=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
        while IFS=- read -r from to; do seq "$from" "${to:-$from}"; done | head -2 | paste -sd,)
[[ $cores == *,* ]] || { echo "FAIL: two cores needed, this process may use only $cores"; exit 1; }

work=$(mktemp -d)
hogs=()
finish() {
  [ ${#hogs[@]} -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
for core in ${cores//,/ }; do
  taskset -c "$core" timeout 900 sh -c 'while :; do :; done' &
  hogs+=($!)
done

boards_run=()
for n in $(seq "$boards"); do
  taskset -c "$cores" bash "$here/net_test.sh" "$case_name" "$board_program" "$junk" \
    ${captures:+"$captures/busy-$n"} >"$work/$n.out" 2>&1 </dev/null &
  boards_run+=($!)
done
failed=0
for n in $(seq "$boards"); do
  status=0
  wait "${boards_run[n - 1]}" || status=$?
  sed "s/^/board $n: /" "$work/$n.out"
  [ $status = 77 ] && exit 77  # the case cannot run here; it said why
  [ $status = 0 ] || failed=1
done
[ $failed = 0 ] || { echo "FAIL: $case_name on $boards board(s) beside a busy loop per core ($cores)"; exit 1; }
echo "PASS: $case_name on $boards board(s) beside a busy loop per core ($cores)"
