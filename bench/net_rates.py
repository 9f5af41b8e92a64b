"""Rates of the board's services as Linux sees them, one figure a line:
NAME VALUE UNIT. usage: net_rates.py BOARD_IP MEBIBYTES"""
import os
import socket
import sys
import threading
import time

DISCARD, ECHO, SOURCE = 9, 7, 19
CHURN_SECONDS = 3.0


def connect(ip, port):
    s = socket.create_connection((ip, port), timeout=10)
    s.settimeout(10)
    return s


def receive_rate(ip, total):
    """Linux -> board: MB/s until the board has read everything and ended."""
    block = os.urandom(64 * 1024)
    with connect(ip, DISCARD) as s:
        start = time.monotonic()
        for _ in range(total // len(block)):
            s.sendall(block)
        s.shutdown(socket.SHUT_WR)
        if s.recv(1) != b'':
            raise RuntimeError('discard answered with data')
        return total / (time.monotonic() - start) / 1e6


def send_rate(ip, total):
    """Board -> Linux: MB/s of the source service."""
    with connect(ip, SOURCE) as s:
        start, have = time.monotonic(), 0
        while have < total:
            chunk = s.recv(min(1 << 20, total - have))
            if not chunk:
                raise RuntimeError('source ended')
            have += len(chunk)
        return total / (time.monotonic() - start) / 1e6


def echo_rate(ip, total):
    """Both ways at once: MB/s of payload echoed."""
    data = os.urandom(total)
    with connect(ip, ECHO) as s:
        start = time.monotonic()
        sender = threading.Thread(target=s.sendall, args=(data,))
        sender.start()
        have = 0
        while have < total:
            chunk = s.recv(1 << 20)
            if not chunk:
                raise RuntimeError('echo ended')
            have += len(chunk)
        sender.join()
        return total / (time.monotonic() - start) / 1e6


def churn(ip):
    """Connections per second: connect, echo 16 bytes, close."""
    count, start = 0, time.monotonic()
    while time.monotonic() - start < CHURN_SECONDS:
        with connect(ip, ECHO) as s:
            s.sendall(b'0123456789abcdef')
            have = b''
            while len(have) < 16:
                have += s.recv(16)
        count += 1
    return count / (time.monotonic() - start)


def main():
    ip, mebibytes = sys.argv[1], int(sys.argv[2])
    total = mebibytes << 20
    print(f'receive {receive_rate(ip, total):.2f} MB/s')
    print(f'send {send_rate(ip, total):.2f} MB/s')
    print(f'echo {echo_rate(ip, total // 2):.2f} MB/s')
    print(f'churn {churn(ip):.0f} conn/s')


if __name__ == '__main__':
    main()
