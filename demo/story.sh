#!/usr/bin/env bash
# ./kit demo after the builds: the chip's own image through both PC tools and
# onto the emulated chip, wired to Linux in a network namespace of its own.
# usage: demo/story.sh [HOST_BUILD ARM_BUILD]   (from ./kit demo, which builds
# host and arm first; the test demo.story checks what it prints)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=$(readlink -f "${1:-$root/build/host}") arm_build=$(readlink -f "${2:-$root/build/arm}")
cd "$root"
# shellcheck source=../tests/net/segment.sh
. tests/net/segment.sh
bin=$host/bin arm=$arm_build/bin demo=$host/demo

step() { printf '\n== %s ==\n' "$*"; }
show() { printf '$ %s\n' "${*#"$root"/}"; "$@"; }

# The PC tools' part needs no privileges; the boot runs in this script again,
# inside a namespace of its own (enter_own_netns).
if [ "${ZM740_IN_NETNS:-}" != 1 ]; then
  rm -rf "$demo" && mkdir -p "$demo/slots"
  step "the chip's images (./kit build arm): flash and RAM use"
  (cd "$arm" && arm-none-eabi-size zm740-iap.elf zm740-app.elf)
  printf 'flash 1 MiB: IAP stub at 0x00000000, application at 0x00010000, network record at 0x00070000 (the Lib slot); RAM 96 KiB\n'

  step "upgen: the application's HEX -> an upgrade image, then verified"
  show "$bin/upgen" --major 1 --minor 0 -o "$demo/zm740-app.upg" "$arm/zm740-app.hex"
  show "$bin/upgen" --verify "$demo/zm740-app.upg"
  echo "header: $(od -An -tx1 -N16 "$demo/zm740-app.upg")"

  step "the Lib slot: the network configuration record as HEX, written the programmer's way"
  show "$bin/zm740-board" --record-hex "$demo/slots/netconfig.hex" --ip $board_ip --mask 255.255.255.0 --gw $linux_ip \
    --mac $board_mac
  cat "$demo/slots/netconfig.hex"

  step "imgmerge: IAP stub + application + record -> one flash image"
  cp "$arm/zm740-iap.hex" "$arm/zm740-app.hex" "$demo/slots/"
  show "$bin/imgmerge" --iap "$demo/slots/zm740-iap.hex" --user "$demo/slots/zm740-app.hex" \
    --lib "$demo/slots/netconfig.hex" --out "$demo/flash" --overwrite yes

  step "the emulated chip boots the merged flash, wired to Linux"
  userns=()
  [ "$(id -u)" = 0 ] || userns=(-r)
  if [ ! -c /dev/net/tun ] || ! unshare "${userns[@]}" -n true 2>/dev/null; then
    echo "not run: the boot needs a network namespace of its own and a tap device, which this user cannot make"
    echo "(run ./kit demo as root); the images above are the ones it would boot"
    exit 0
  fi
  enter_own_netns "$0" "$host" "$arm_build"
fi

work=$(mktemp -d)
trap 'stop_board; rm -rf "$work"' EXIT
wire_up
echo "\$ zm740-board --image ${demo#"$root"/}/flash.bin --tap $tap   (Linux: $linux_ip on $tap)"
"$bin/zm740-board" --image "$demo/flash.bin" --tap $tap >"$work/board.out" 2>"$work/emulator.out" &
board_pid=$!
board_says "$board_ip up" || { cat "$work/board.out" "$work/emulator.out"; fail "the chip did not come up"; }

echo "\$ ping -c 3 $board_ip"
ping -c 3 -i 0.2 -W 2 $board_ip | sed -n '/packets transmitted/,$p'
PYTHONDONTWRITEBYTECODE=1 python3 - "$board_ip" <<'PY'
import socket, sys
board = sys.argv[1]
message = b'Hello from Linux to the ZM740'
with socket.create_connection((board, 7), timeout=3) as tcp:
    tcp.sendall(message)
    echoed = b''
    while len(echoed) < len(message):
        chunk = tcp.recv(100)
        if not chunk:
            break
        echoed += chunk
print('TCP echo (port 7): sent %r, got back %r' % (message.decode(), echoed.decode()))
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.settimeout(3)
udp.sendto(message, (board, 7))
datagram = udp.recvfrom(100)[0]
print('UDP echo (port 7): sent %r, got back %r' % (message.decode(), datagram.decode()))
if echoed != message or datagram != message:
    sys.exit('an echo differs')
PY
echo "TCP through zm740sock, 1 MiB each way, counted by the emulator (the chip's wire: 8 cycles a byte at 100 MHz):"
# Into a file first: a failure in a process substitution would go unseen.
PYTHONDONTWRITEBYTECODE=1 python3 bench/chip_rates.py $board_ip "$board_pid" "$work/emulator.out" 1 >"$work/rates"
while read -r name count rate; do
  case $name in
    idle) echo "  idle: $count instructions a second with echo connections open and quiet (lwIP's timers)" ;;
    *) echo "  $name: $count instructions per payload byte, $rate MB/s" ;;
  esac
done <"$work/rates"

step "field upgrade: the application 1.2 packed by upgen, pushed to the running chip with tftp"
show "$bin/upgen" --major 1 --minor 2 -o "$demo/zm740-app-v2.upg" "$arm/zm740-app-v2.hex"
echo "\$ tftp -m octet $board_ip -c put ${demo#"$root"/}/zm740-app-v2.upg upgrade.img"
began=$(date +%s%N)
tftp -m octet $board_ip -c put "$demo/zm740-app-v2.upg" upgrade.img
echo "sent $(stat -c %s "$demo/zm740-app-v2.upg") bytes in $((($(date +%s%N) - began) / 1000000)) ms"
board_says "sample firmware 1.2" || { cat "$work/board.out"; fail "the chip did not start 1.2"; }
echo "the chip staged it, reset, its IAP stub copied it and started 1.2 (UART1 below)"
echo "\$ ping -c 3 $board_ip"
ping -c 3 -i 0.2 -W 2 $board_ip | sed -n '/packets transmitted/,$p'
stop_board

step "what the chip said on UART1, and the emulator's figures"
sed 's/^/UART1| /' "$work/board.out"
grep -v 'instructions so far' "$work/emulator.out" | sed 's/^zm740-board: /emulator: /'
