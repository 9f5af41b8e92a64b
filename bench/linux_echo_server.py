#!/usr/bin/env python3
"""An echo server on PORT (all addresses), a thread a connection: Linux's own
peer for the loss bench. usage: linux_echo_server.py PORT"""
import socket
import sys
import threading


def serve(conn):
    with conn:
        while True:
            chunk = conn.recv(1 << 16)
            if not chunk:
                return
            conn.sendall(chunk)


def main():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(('0.0.0.0', int(sys.argv[1])))
        listener.listen(8)
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == '__main__':
    main()
