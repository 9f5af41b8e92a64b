#!/usr/bin/env bash
# Host instructions per received byte inside the socket library on the TCP
# receive path in block copy mode, counted by callgrind: bench/recv_path.cpp
# sends 8 MiB in full segments through a 5840-byte ring and reads it with
# ZM740NET_SocketRecv.
#
# What is counted, per entry point: one callgrind run collects only while that
# entry point runs; of that, the instructions of every function defined in
# libzm740sock.a (nm) plus everything they call in the C library (memcpy),
# nothing of lwIP, the interface layer or the wire double. The receive figure
# is the receive callback plus ZM740NET_SocketRecv, over the bytes received.
# The library's code elsewhere in the transfer (the main task's scan) is shown
# apart.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZM740_HOST_BIN:-build/host/bin}
library=${ZM740_HOST_LIB:-$(dirname "$bin")/source/user/zm740sock/libzm740sock.a}
bytes=${1:-8388608}
goal=1.5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

nm --defined-only "$library" | awk '$2 ~ /^[tTwW]$/ { print $3 }' | sort -u > "$work/library.sym"

# One callgrind run with collection switched on inside function pattern $2 only.
profile() {
  valgrind --tool=callgrind --demangle=no --toggle-collect="$2" \
    --callgrind-out-file="$work/$1.out" "$bin/recv_path" "$bytes" > "$work/$1.log" 2>&1 || {
    cat "$work/$1.log"
    echo "recv_path failed under callgrind" >&2
    exit 1
  }
  grep -q "received $bytes bytes" "$work/$1.log" || { cat "$work/$1.log"; exit 1; }
}

profile callback ZM740SocketTCPReceive
profile recv ZM740NET_SocketRecv
profile transfer '*RecvPath8Transfer*'  # RecvPath::Transfer, mangled: the whole measured phase

PYTHONDONTWRITEBYTECODE=1 python3 - "$work" "$bytes" "$goal" <<'EOF'
import re, subprocess, sys

work, received, goal = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
library = set(open(f"{work}/library.sym").read().split())

def library_cost(path):
    """{(function, callee): instructions} of one callgrind file: a library
    function's own instructions under (function, None), what it spends in a
    shared object (the C library's memcpy) under (function, callee)."""
    names, objects, object_of = {}, {}, {}
    def name(table, text):
        m = re.match(r"\((\d+)\)(?: (.*))?$", text)
        if not m:
            return text
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table[m.group(1)]
    program = ob = fn = callee = None
    own, calls = {}, []
    in_call = False
    for line in open(path):
        key, _, value = line.rstrip("\n").partition("=")
        if key == "ob":
            ob = name(objects, value)
            if program is None and ob.endswith("/recv_path"):
                program = ob
        elif key == "cob":
            name(objects, value)
        elif key == "fn":
            fn = name(names, value)
            object_of.setdefault(fn, ob)
        elif key == "cfn":
            callee = name(names, value)
        elif key == "calls":
            in_call = True
        elif line[:1].isdigit() or line[:1] in "+-*":
            fields = line.split()
            cost = int(fields[1]) if len(fields) > 1 else 0
            if in_call:
                calls.append((fn, callee, cost))
                in_call = False
            else:
                own[fn] = own.get(fn, 0) + cost
    counted = {}
    for function, cost in own.items():
        if function in library and cost:
            counted[(function, None)] = cost
    for caller, function, cost in calls:
        if caller in library and object_of.get(function) != program and cost:
            counted[(caller, function)] = counted.get((caller, function), 0) + cost
    return counted

runs = {"callback": "receive callback ZM740SocketTCPReceive", "recv": "ZM740NET_SocketRecv", "transfer": None}
costs = {run: library_cost(f"{work}/{run}.out") for run in runs}
total = {run: sum(counted.values()) for run, counted in costs.items()}
symbols = sorted({name for counted in costs.values() for key in counted for name in key if name})
plain = dict(zip(symbols, subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True,
                                         text=True, check=True).stdout.split("\n")))
path = total["callback"] + total["recv"]

print(f"zm740sock receive, block mode: {path / received:.2f} instructions per received byte (goal {goal}): "
      f"{path} instructions for {received} bytes, {'PASS' if path / received <= goal else 'OVER'}")
for run in ("callback", "recv"):
    print(f"  {runs[run]:<40} {total[run]:>10} instructions {total[run] / received:7.3f} per byte")
    for (function, callee), cost in sorted(costs[run].items(), key=lambda item: -item[1])[:6]:
        label = f"{plain[callee]} from {plain[function]}" if callee else plain[function]
        print(f"    {cost:>10}  {label[:100]}")
# The read would count the callback twice if it offered held data inside it.
if any(function == "ZM740SocketTCPReceive" for function, _ in costs["recv"]):
    print("  note: the receive callback also ran inside ZM740NET_SocketRecv (held data): counted in both")
rest = total["transfer"] - path
print(f"  {'the library elsewhere in the transfer':<40} {rest:>10} instructions {rest / received:7.3f} per byte"
      " (main task's scan, not in the figure)")
EOF
