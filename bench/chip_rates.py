"""Instructions the emulated chip executes per payload byte, counted by the
emulator (SIGUSR1 prints its count on the board's standard error), and per
second while connections sit idle (the cost of lwIP's timers).
usage: chip_rates.py BOARD_IP BOARD_PID BOARD_OUTPUT MEBIBYTES"""
import os
import re
import signal
import sys
import time

import net_rates

QUIET_INSTRUCTIONS = 2_000_000  # per half second: the idle loop between ticks
IDLE_CONNECTIONS = 6  # the sample's echo connections with its default ring
IDLE_SECONDS = 5.0


def instructions(pid, output):
    """The emulator's count now."""
    with open(output) as f:
        before = f.read().count('instructions so far')
    os.kill(pid, signal.SIGUSR1)
    for _ in range(200):
        with open(output) as f:
            counts = re.findall(r'instructions so far (\d+)', f.read())
        if len(counts) > before:
            return int(counts[-1])
        time.sleep(0.01)
    raise RuntimeError('the board did not report its count')


def settled(pid, output):
    """The count once the chip idles (the last transfer's ends are done)."""
    last = instructions(pid, output)
    while True:
        time.sleep(0.5)
        now = instructions(pid, output)
        if now - last < QUIET_INSTRUCTIONS:
            return now
        last = now


def idle_rate(ip, pid, output):
    """Instructions a second with IDLE_CONNECTIONS echo connections open and quiet."""
    sockets = [net_rates.connect(ip, net_rates.ECHO) for _ in range(IDLE_CONNECTIONS)]
    try:
        start = settled(pid, output)
        began = time.monotonic()
        time.sleep(IDLE_SECONDS)
        return (instructions(pid, output) - start) / (time.monotonic() - began)
    finally:
        for s in sockets:
            s.close()


def main():
    ip, pid, output, mebibytes = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    total = mebibytes << 20
    for name, transfer in (('receive', net_rates.receive_rate), ('send', net_rates.send_rate)):
        start = settled(pid, output)
        rate = transfer(ip, total)
        used = settled(pid, output) - start
        print(f'{name} {used / total:.1f} {rate:.2f}')
    print(f'idle {idle_rate(ip, pid, output):.0f}')


if __name__ == '__main__':
    main()
