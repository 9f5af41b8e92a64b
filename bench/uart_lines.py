"""What the board's UART1 lines cost the network, as Linux sees it: echo
round trips on one held connection, idle and while other connections churn
(connect, echo 16 bytes, close: two UART1 lines each), optionally with bulk
streams into the discard service at the same time, whose windows' worth of
frames fill the MAC's FIFO while the firmware is busy elsewhere. One figure a line: NAME VALUE UNIT.
usage: uart_lines.py BOARD_IP SECONDS [bulk]"""
import os
import socket
import statistics
import sys
import threading
import time

import net_rates

ROUND_TRIP_GAP = 0.005  # between two echo round trips
IDLE_ROUND_TRIPS = 100
BULK_STREAMS = 4  # with the churned and the held connection: the sample's 6 slots
SETTLE = 0.1  # after connecting, for the board's line about it


def round_trip(s):
    """Milliseconds for 16 bytes to come back."""
    message = os.urandom(16)
    start = time.monotonic()
    s.sendall(message)
    have = b''
    while len(have) < len(message):
        chunk = s.recv(len(message) - len(have))
        if not chunk:
            raise RuntimeError('echo ended')
        have += chunk
    if have != message:
        raise RuntimeError('echo differs')
    return (time.monotonic() - start) * 1000


def quantiles(samples):
    ordered = sorted(samples)
    return statistics.median(ordered), ordered[int(len(ordered) * 0.99)], ordered[-1]


def churn_until(ip, stop, counted):
    while not stop.is_set():
        with net_rates.connect(ip, net_rates.ECHO) as s:
            s.sendall(b'0123456789abcdef')
            have = b''
            while len(have) < 16:
                have += s.recv(16)
        counted[0] += 1


def bulk_until(ip, stop, sent):
    block = os.urandom(16 * 1024)
    with net_rates.connect(ip, net_rates.DISCARD) as s:
        while not stop.is_set():
            s.sendall(block)
            sent[0] += len(block)


def main():
    ip, seconds, bulk = sys.argv[1], float(sys.argv[2]), sys.argv[3:] == ['bulk']
    with net_rates.connect(ip, net_rates.ECHO) as held:
        held.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        time.sleep(SETTLE)
        idle = []
        for _ in range(IDLE_ROUND_TRIPS):
            idle.append(round_trip(held))
            time.sleep(ROUND_TRIP_GAP)
        stop, counted, sent = threading.Event(), [0], [0]
        workers = [threading.Thread(target=churn_until, args=(ip, stop, counted))]
        if bulk:
            workers += [threading.Thread(target=bulk_until, args=(ip, stop, sent)) for _ in range(BULK_STREAMS)]
        start = time.monotonic()
        for worker in workers:
            worker.start()
        busy = []
        while time.monotonic() - start < seconds:
            busy.append(round_trip(held))
            time.sleep(ROUND_TRIP_GAP)
        stop.set()
        for worker in workers:
            worker.join()
        took = time.monotonic() - start
    print('echo-idle %.2f/%.2f/%.2f ms' % quantiles(idle))
    print('echo-churn %.2f/%.2f/%.2f ms' % quantiles(busy))
    print(f'churn {counted[0] / took:.0f} conn/s')
    if bulk:
        print(f'bulk {sent[0] / took / 1e6:.2f} MB/s')


if __name__ == '__main__':
    main()
