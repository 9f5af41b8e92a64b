#!/usr/bin/env bash
# The RAM the sample's plan sets aside for the upgrade service
# (UPGRADE_SERVICE_RAM, UpgradeService.h) against what the service's objects
# take in the arm build, each data and bss section rounded up to a word: no
# less, and no more than a word or so over (RAM the firmware could have had).
# usage: upgrade_ram_test.sh ARM_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/skip.sh
. "$here/../support/skip.sh"
fail() { echo "FAIL: $*"; exit 1; }
archive=$1/firmware/upgrade/libzm740upgrade.a
[ -f "$archive" ] || skip "no arm build of the upgrade service in $1 (./kit build arm)"
command -v arm-none-eabi-size >/dev/null || skip "no arm-none-eabi-size"
header=$here/../../firmware/upgrade/UpgradeService.h
set_aside=$(sed -n 's/^#define UPGRADE_SERVICE_RAM \([0-9][0-9]*\).*/\1/p' "$header")
[ -n "$set_aside" ] || fail "$header: no #define UPGRADE_SERVICE_RAM"
taken=$(arm-none-eabi-size -A "$archive" |
  awk '$1 ~ /^\.(data|bss)/ { total += int(($2 + 3) / 4) * 4 } END { print total + 0 }')
[ "$taken" -gt 0 ] || fail "$archive: no data or bss found"
[ "$taken" -le "$set_aside" ] || fail "the service takes $taken bytes of RAM, UPGRADE_SERVICE_RAM sets aside $set_aside"
[ "$set_aside" -le $((taken + 8)) ] || fail "UPGRADE_SERVICE_RAM sets aside $set_aside bytes, the service takes $taken"
echo "PASS: the service takes $taken bytes of RAM, $set_aside set aside"
