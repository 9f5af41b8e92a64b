#!/usr/bin/env python3
"""Echoes MEBIBYTES through HOST's echo port RUNS times, each on a new
connection; prints the seconds of each run on one line.
usage: loss_echo.py HOST PORT MEBIBYTES RUNS"""
import os
import socket
import sys
import threading
import time


def echo_once(host, port, data):
    with socket.create_connection((host, port), timeout=30) as s:
        s.settimeout(120)
        began = time.monotonic()
        sender = threading.Thread(target=s.sendall, args=(data,))
        sender.start()
        have = 0
        while have < len(data):
            chunk = s.recv(1 << 20)
            if not chunk:
                raise RuntimeError(f'echo ended after {have} of {len(data)} bytes')
            have += len(chunk)
        sender.join()
        return time.monotonic() - began


def main():
    host, port, mebibytes, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    data = os.urandom(mebibytes << 20)
    print(' '.join(f'{echo_once(host, port, data):.4f}' for _ in range(runs)))


if __name__ == '__main__':
    main()
