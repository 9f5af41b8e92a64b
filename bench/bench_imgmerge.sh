#!/usr/bin/env bash
# Whole-process convert-and-merge of three HEX files (512 KiB of data in all),
# imgmerge side by side with srec_cat on the same files, min/median/max of
# each and the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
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
hyperfine -N --warmup 3 --min-runs 30 --style basic --export-json times.json --export-markdown times.md \
  -n imgmerge "$imgmerge" -n srec_cat "$srec" >/dev/null
cat times.md
# Bar 5x srec_cat, goal 8x.
python3 "$root/bench/ratios.py" times.json srec_cat 5 8
