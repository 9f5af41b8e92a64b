#!/usr/bin/env bash
# Runs the Windows dialog tests under wine in a headless X server, in a fresh
# wine prefix with a Chinese locale (code page 936), fonts that hold Chinese
# glyphs and a virtual desktop.
#   tests/win/run.sh BIN_DIR                 runs every *_test.exe in BIN_DIR
#   tests/win/run.sh BIN_DIR --shots DIR     the same, saving screenshots into DIR
set -euo pipefail

bin_dir=$(readlink -f "$1")
shots_dir=
if [ "${2:-}" = --shots ]; then
  mkdir -p "$3"
  shots_dir=$(readlink -f "$3")
fi
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d "${TMPDIR:-/tmp}/zm740-wine.XXXXXX")
xvfb_pid=

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
  # Only this prefix's wineserver and our own X server.
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

log() { printf 'wine tests: %s\n' "$*" >&2; }

# A headless X server on the first free display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
  display=$(cat "$work/display")
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "$display" ] || { log "Xvfb did not start"; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

# Code page 936, as on the users' machines.
locale_dir="$work/locale"
mkdir -p "$locale_dir"
localedef -i zh_CN -f UTF-8 "$locale_dir/zh_CN.UTF-8" 2>/dev/null || true
export LOCPATH="$locale_dir"
export LANG=zh_CN.UTF-8

log "creating the wine prefix"
timeout 120 wine wineboot --init >/dev/null 2>&1
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
iconv -f UTF-8 -t UTF-16LE "$here/wine-settings.reg" | { printf '\xff\xfe'; cat; } >"$work/settings.reg"
timeout 60 wine regedit /S "$(winepath -w "$work/settings.reg")" >/dev/null 2>&1
# The settings take effect with the next wineserver.
wineserver -k

export ZM740_SHOTS="${shots_dir:+$(winepath -w "$shots_dir")}"
failed=0
for test in "$bin_dir"/*_test.exe; do
  log "running $(basename "$test")"
  if ! timeout 300 wine "$test" "$(winepath -w "$bin_dir")"; then
    log "$(basename "$test") FAILED"
    failed=1
  fi
done
exit $failed
