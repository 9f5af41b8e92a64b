#!/usr/bin/env bash
# Footprint of the MAC driver and the debug UART on the chip (ARM966E-S
# Thumb, -Os), against the budget of 1.5 KiB of code for the two together;
# the interface layer's frame path over the driver is shown beside them.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset arm >/dev/null
cmake --build --preset arm >/dev/null

budget=1536
echo "== drivers on the chip (bytes) =="
printf '%-18s %8s %8s %8s\n' object .text .data .bss
total=0
for entry in ethctl:source/user/ethctl/libethctl.a debug:HareWare/libzm740debug.a \
             netif-ethctl:source/user/ethctl/libzm740netif_ethctl.a dma-memory:source/libzm740netif_dma_ram.a; do
  name=${entry%%:*}
  read -r text data bss < <(arm-none-eabi-size -t "build/arm/${entry#*:}" | awk 'END { print $1, $2, $3 }')
  printf '%-18s %8d %8d %8d\n' "$name" "$text" "$data" "$bss"
  case $name in ethctl|debug) total=$((total + text)) ;; esac
done
printf '%-18s %8d   (budget %d)\n' "ethctl+debug" "$total" "$budget"
[ "$total" -le "$budget" ] || { echo "over budget"; exit 1; }
heap=$(arm-none-eabi-nm -u build/arm/source/user/ethctl/lib*.a build/arm/HareWare/libzm740debug.a \
  | grep -wE '(malloc|free|calloc|realloc|_Znwj|_Znaj|_ZdlPv|_ZdlPvj)$' | sort -u || true)
[ -z "$heap" ] || { echo "heap calls found: $heap"; exit 1; }
echo "heap calls: none"
