#!/usr/bin/env bash
# Footprint on the chip (ARM966E-S Thumb, -Os): .text/.data/.bss of the socket
# library alone, of the network-interface layer and of lwIP, a check that
# none of them calls the C library's heap, and the socket library against its
# budget. Figures only: a line over budget is printed as OVER, not failed.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset arm >/dev/null
cmake --build --preset arm >/dev/null

echo "== footprint on the chip (bytes) =="
printf '%-12s %8s %8s %8s\n' library .text .data .bss
for archive in user/zm740sock/libzm740sock.a user/netif/libzm740netif.a liblwip.a; do
  library=$(basename "$archive" .a)
  arm-none-eabi-size -t "build/arm/source/$archive" \
    | awk -v name="${library#lib}" 'END { printf "%-12s %8d %8d %8d\n", name, $1, $2, $3 }'
done

heap=$(arm-none-eabi-nm -u build/arm/source/liblwip.a build/arm/source/user/*/lib*.a \
  | grep -wE '(malloc|free|calloc|realloc|_Znwj|_Znaj|_ZdlPv|_ZdlPvj)$' | sort -u || true)
if [ -n "$heap" ]; then
  echo "heap calls found: $heap"
  exit 1
fi
echo "heap calls: none"

# The socket library's budget: Thumb code (with its constants), its own
# static data (the socket table SocketInf belongs to the interface layer),
# and no heap at all.
archive=build/arm/source/user/zm740sock/libzm740sock.a
code_budget=6144
code_goal=4096
data_budget=160

# Each member's sections by kind; -ffunction-sections and -fdata-sections
# give one section per function or object.
read -r text rodata data bss < <(arm-none-eabi-size -A "$archive" | awk '
  $1 ~ /^\.text(\.|$)/   { text += $2 }
  $1 ~ /^\.rodata(\.|$)/ { rodata += $2 }
  $1 ~ /^\.data(\.|$)/   { data += $2 }
  $1 ~ /^\.bss(\.|$)/    { bss += $2 }
  END { print text + 0, rodata + 0, data + 0, bss + 0 }')
code=$((text + rodata))
static=$((data + bss))

# "PASS, n to spare" or "OVER by n" for figure $1 against limit $2.
verdict() { if [ "$1" -le "$2" ]; then echo "PASS, $(($2 - $1)) to spare"; else echo "OVER by $(($1 - $2))"; fi; }

table=$(arm-none-eabi-nm -S --radix=d build/arm/source/user/netif/libzm740netif.a 2>/dev/null \
  | awk '$4 == "SocketInf" && size == "" { size = $2 + 0 } END { print size }')
in_sock=$(arm-none-eabi-nm --defined-only "$archive" | awk '$3 == "SocketInf"' | wc -l)
# Every heap entry of the C and C++ libraries, plain, reentrant, sized or aligned.
heap_refs=$(arm-none-eabi-nm -u "$archive" | awk '{ print $NF }' | sort -u \
  | grep -E '^(_?(malloc|free|calloc|realloc|memalign|aligned_alloc|posix_memalign|valloc|pvalloc|sbrk)(_r)?|_Zn[wa].*|_Zd[la].*)$' || true)
undefined=$(arm-none-eabi-nm -u "$archive" | awk '{ print $NF }' | sort -u | wc -l)

echo
echo "== zm740sock against its budget (libzm740sock.a, every member) =="
printf '%-34s %6d bytes (.text %d + .rodata %d)\n' "code" "$code" "$text" "$rodata"
printf '  %-32s %6d bytes  %s\n' "budget 6 KiB" "$code_budget" "$(verdict "$code" "$code_budget")"
printf '  %-32s %6d bytes  %s\n' "goal 4 KiB" "$code_goal" "$(verdict "$code" "$code_goal")"
printf '%-34s %6d bytes (.data %d + .bss %d)\n' "static data" "$static" "$data" "$bss"
printf '  %-32s %6d bytes  %s\n' "budget beyond the socket table" "$data_budget" "$(verdict "$static" "$data_budget")"
if [ "$in_sock" -eq 0 ] && [ -n "$table" ]; then
  printf '  %-32s %6d bytes, in libzm740netif.a, not counted\n' "socket table SocketInf" "$table"
else
  printf '  %-32s defined in libzm740sock.a: counted above\n' "socket table SocketInf"
fi
if [ -z "$heap_refs" ]; then
  printf '%-34s none of %d undefined symbols  PASS\n' "heap (nm -u)" "$undefined"
else
  printf '%-34s %s  OVER\n' "heap (nm -u)" "$(echo $heap_refs)"
fi
# nm sorts each member apart: the archive's whole list is sorted again.
echo "largest code (nm --size-sort, all members):"
# awk, not head, takes the first ten: the whole list is read, so no
# SIGPIPE ends the pipeline (and the script, under pipefail).
arm-none-eabi-nm -S --size-sort --radix=d -C "$archive" | awk '$3 ~ /^[tTrR]$/' | sort -k2,2nr \
  | awk 'NR <= 10 { size = $2 + 0; $1 = $2 = $3 = ""; sub(/^ +/, ""); printf "  %6d  %s\n", size, $0 }'

# The chip's images (firmware/chip, firmware/iap): flash is code, constants
# and the load image of .data; RAM is .data, .bss, the C library's heap and
# the interrupt-mode stacks; the main (SVC) stack takes the RAM left.
echo
echo "== the chip's images against its 1 MiB of flash and 96 KiB of RAM (bytes) =="
for image in zm740-sample zm740-iap zm740-app; do
  arm-none-eabi-size -B "build/arm/bin/$image.elf" | awk -v name="$image" 'NR == 2 {
    flash = $1 + $2; ram = $2 + $3
    printf "%-14s flash %6d of 1048576 (%4.1f %%)   RAM %6d of 98304, main stack %d\n", name, flash,
           100 * flash / 1048576, ram, 98304 - ram }' 
done
echo "slots: IAP stub from 0x00000000, application from 0x00010000, Lib (records) from 0x00070000"
