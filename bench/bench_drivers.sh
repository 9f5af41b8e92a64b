#!/usr/bin/env bash
# Footprint of the MAC driver and the debug UART on the chip (ARM966E-S
# Thumb, -Os), against the budget of 1.5 KiB of code for the two together;
# the interface layer's frame path over the driver is shown beside them, with
# the frames a second it carries on the virtual board.
# ZM740_ARM_BUILD and ZM740_HOST_BUILD name other build directories.
set -euo pipefail
cd "$(dirname "$0")/.."

arm_build=${ZM740_ARM_BUILD:-build/arm}
host_build=${ZM740_HOST_BUILD:-build/host}
cmake --preset arm -B "$arm_build" >/dev/null
cmake --build "$arm_build" >/dev/null

budget=1536
echo "== drivers on the chip (bytes) =="
printf '%-18s %8s %8s %8s\n' object .text .data .bss
total=0
for entry in ethctl:source/user/ethctl/libethctl.a debug:HareWare/libzm740debug.a \
             netif-ethctl:source/user/netif/libzm740netif_ethctl.a dma-memory:source/user/netif/libzm740netif_dma_ram.a; do
  name=${entry%%:*}
  read -r text data bss < <(arm-none-eabi-size -t "$arm_build/${entry#*:}" | awk 'END { print $1, $2, $3 }')
  printf '%-18s %8d %8d %8d\n' "$name" "$text" "$data" "$bss"
  case $name in ethctl|debug) total=$((total + text)) ;; esac
done
printf '%-18s %8d   (budget %d)\n' "ethctl+debug" "$total" "$budget"
[ "$total" -le "$budget" ] || { echo "over budget"; exit 1; }
heap=$(arm-none-eabi-nm -u "$arm_build"/source/user/ethctl/libethctl.a "$arm_build"/source/user/netif/libzm740netif_ethctl.a "$arm_build"/HareWare/libzm740debug.a \
  | grep -wE '(malloc|free|calloc|realloc|_Znwj|_Znaj|_ZdlPv|_ZdlPvj)$' | sort -u || true)
[ -z "$heap" ] || { echo "heap calls found: $heap"; exit 1; }
echo "heap calls: none"

# Full-size frames in and straight back out through the layer, on the host:
# the interrupt's copy into the queue, the main loop's take and the transmit
# through the two DMA buffers, with the MAC model's DMA in a thread of its
# own. A figure to compare runs by, not the chip's rate.
cmake --preset host -B "$host_build" >/dev/null
cmake --build "$host_build" --target ethctl_tests >/dev/null
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$host_build"/bin/ethctl_tests --gtest_filter=Layer.FramesPacedToTheQueueRunThroughBothWaysWithoutLossOrStall \
  --gtest_output=xml:"$report" >/dev/null
property() { sed -n "s/.*name=\"$1\" value=\"\([0-9]*\)\".*/\1/p" "$report"; }
echo
echo "== frame path on the virtual board =="
printf '%-18s %8d\n' "frames/s" "$(property frames_per_second)"
