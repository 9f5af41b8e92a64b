#!/usr/bin/env bash
# Footprint on the chip (ARM966E-S Thumb, -Os): .text/.data/.bss of the socket
# library alone, of the network-interface layer and of lwIP, and a check that
# none of them calls the C library's heap.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset arm >/dev/null
cmake --build --preset arm >/dev/null

echo "== footprint on the chip (bytes) =="
printf '%-12s %8s %8s %8s\n' library .text .data .bss
for library in zm740sock zm740netif lwip; do
  arm-none-eabi-size -t "build/arm/source/lib$library.a" \
    | awk -v name="$library" 'END { printf "%-12s %8d %8d %8d\n", name, $1, $2, $3 }'
done

heap=$(arm-none-eabi-nm -u build/arm/source/lib*.a \
  | grep -wE '(malloc|free|calloc|realloc|_Znwj|_Znaj|_ZdlPv|_ZdlPvj)$' | sort -u || true)
if [ -n "$heap" ]; then
  echo "heap calls found: $heap"
  exit 1
fi
echo "heap calls: none"
