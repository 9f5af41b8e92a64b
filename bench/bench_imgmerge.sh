#!/usr/bin/env bash
# Whole-process convert-and-merge of three HEX files (512 KiB of data in all),
# imgmerge side by side with srec_cat on the same files. Target: 3x faster.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/host/bin
work=build/host/bench/imgmerge
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Three slots that meet but do not overlap, so srec_cat takes them as they are.
"$bin/hexgen" --bytes 65536 --base 0x00000 --seed 11 > iap.hex
"$bin/hexgen" --bytes 262144 --base 0x10000 --seed 12 > user.hex
"$bin/hexgen" --bytes 196608 --base 0x50000 --seed 13 > lib.hex

imgmerge="$bin/imgmerge --iap iap.hex --user user.hex --lib lib.hex --out flash --overwrite yes"
srec="srec_cat iap.hex -Intel user.hex -Intel lib.hex -Intel -o srec.bin -Binary"

# Both must make the same image before their times mean anything.
$imgmerge > /dev/null
$srec
cmp flash.bin srec.bin

echo "== imgmerge: convert three HEX files and merge them, against srec_cat =="
hyperfine -N --warmup 3 --min-runs 30 --export-csv times.csv --export-markdown times.md \
  -n imgmerge "$imgmerge" -n srec_cat "$srec"
# On a shared machine the CPU time (user + system) is the steadier of the two measures.
awk -F, 'NR > 1 { wall[$1] = $2; cpu[$1] = $5 + $6 }
  END {
    printf "imgmerge is %.1fx as fast as srec_cat in wall time, %.1fx in CPU time (target 3x)\n",
      wall["srec_cat"] / wall["imgmerge"], cpu["srec_cat"] / cpu["imgmerge"]
  }' times.csv
