#!/usr/bin/env bash
# upgen against objcopy and srec_cat: HEX -> flat image, whole process, same files.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/host/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "## HEX parsing throughput (Google Benchmark)"
"$bin/hexparse_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^BM_'
echo

below=0
for size in 307200 524288; do
  hex=$work/fw-$size.hex
  "$bin/hexgen" --bytes $size --base 0x08000000 --record 16 > "$hex"
  echo "## $((size / 1024)) KiB of data at 0x08000000, 16-byte records, CR LF ($(stat -c %s "$hex") bytes of HEX)"
  commands=()
  if [ $size -le 307200 ]; then
    commands+=(-n upgen "$bin/upgen $hex")
  else
    echo "(upgen refuses images beyond 307,200 bytes: timed for the peers only)"
  fi
  commands+=(-n objcopy "objcopy -I ihex -O binary $hex $work/objcopy.bin")
  commands+=(-n srec_cat "srec_cat $hex -Intel -offset -0x08000000 -o $work/srec.bin -Binary")
  # The output is left from the warm-up runs: timed runs write over it, as a rebuild does.
  # Runs of a millisecond or two: enough of them that the median is not the
  # scheduler's.
  hyperfine -N --warmup 20 --runs 300 --style none --export-markdown "$work/table.md" \
    --export-json "$work/times.json" "${commands[@]}" >/dev/null
  cat "$work/table.md"
  # Bar 4x objcopy, goal 5x.
  python3 bench/ratios.py "$work/times.json" objcopy 4 5 || below=1
  echo
done
exit $below
