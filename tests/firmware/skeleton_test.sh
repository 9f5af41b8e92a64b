#!/usr/bin/env bash
# Firmware of one's own from the installed prefix alone: firmware/skeleton's
# C main, built against `cmake --install` of the arm build with the chip's
# start-up, linker script, system calls and board support, then run on the
# emulated chip wired to Linux: ping and a UDP echo.
# usage: skeleton_test.sh ARM_BUILD_DIR BOARD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../net/segment.sh
. "$here/../net/segment.sh"
arm_build=$1 board_program=$2
[ -f "$arm_build/cmake_install.cmake" ] || skip "no arm build at $arm_build (./kit build arm)"
enter_own_netns "$0" "$@"

work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT
prefix=$work/prefix chip=$work/prefix/share/zm740/chip
cmake --install "$arm_build" --prefix "$prefix" >/dev/null
flags=(-mcpu=arm966e-s -mthumb -Os -ffunction-sections -fdata-sections -I"$prefix/include" -I"$chip")
arm-none-eabi-gcc "${flags[@]}" -std=c99 -Wall -Wextra -Werror -c "$here/../../firmware/skeleton/main.c" -o "$work/main.o"
for board in BoardSupport BoardFlash BoardReset; do
  arm-none-eabi-g++ "${flags[@]}" -fno-exceptions -fno-rtti -c "$chip/$board.cpp" -o "$work/$board.o"
done
arm-none-eabi-g++ "${flags[@]}" -fno-exceptions -fno-rtti -c "$chip/Syscalls.cpp" -o "$work/syscalls.o"
arm-none-eabi-gcc -mcpu=arm966e-s -c "$chip/Startup.S" -o "$work/startup.o"
arm-none-eabi-gcc -mcpu=arm966e-s -mthumb --specs=nano.specs -nostartfiles -T"$chip/zm740-chip.ld" \
  -L"$chip" -Wl,--gc-sections -Wl,--use-blx "$work"/{startup,main,BoardSupport,BoardFlash,BoardReset,syscalls}.o -L"$prefix/lib" \
  -Wl,--start-group -lzm740upgrade -lzm740iapcheck -lzm740sock -lzm740netif -lzm740netif_ethctl -lzm740netif_dma_ram -lethctl -lzm740debug -llwip \
  -Wl,--end-group -o "$work/skeleton.elf"
python3 "$here/../../firmware/chip/check_v5te.py" arm-none-eabi-objdump "$work/skeleton.elf" ||
  fail "the skeleton holds instructions the chip's core lacks"
arm-none-eabi-objcopy -O ihex "$work/skeleton.elf" "$work/skeleton.hex"

wire_up
"$board_program" --image "$work/skeleton.hex" --tap $tap >"$work/board.out" 2>&1 &
board_pid=$!
board_says "skeleton: $board_ip up" || { cat "$work/board.out"; fail "the skeleton did not come up"; }
ping -c 2 -W 2 -q $board_ip >/dev/null || fail "ping not answered"
answer=$(PYTHONDONTWRITEBYTECODE=1 python3 - "$board_ip" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(3)
s.sendto(b'hello, skeleton', (sys.argv[1], 7))
print(s.recvfrom(100)[0].decode())
PY
)
[ "$answer" = "hello, skeleton" ] || fail "UDP echo answered '$answer'"
echo "PASS: skeleton firmware from the installed prefix"
