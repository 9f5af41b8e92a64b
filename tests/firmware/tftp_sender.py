#!/usr/bin/env python3
"""A TFTP write client (octet, 512-byte blocks) that does what a well-behaved
one never does, for the upgrade service's tests: it sends a block twice, sends
a block ahead of its turn, and pauses mid-transfer to run another command.

usage: tftp_sender.py HOST FILE [--twice N] [--early N] [--during N COMMAND]
--twice N   block N sent again once acknowledged: the same ACK must come again
--early N   block N+1 sent before block N: it must not be acknowledged
--during N  COMMAND (a shell line) run once block N is acknowledged, its
            output printed, the transfer going on after it

Prints one line per check and the transfer's end: 'acknowledged all' or
'error CODE: TEXT'. Exit status 1 when a check fails.
"""
import argparse
import socket
import struct
import subprocess
import sys

BLOCK = 512
RRQ, WRQ, DATA, ACK, ERROR = 1, 2, 3, 4, 5
ANSWER_S = 3.0  # the service answers a block in milliseconds; its own resend comes after 1 s
SILENCE_S = 0.3  # what counts as no answer: well under the service's resend


class Ended(Exception):
    pass


def receive(sock, timeout):
    """The next packet from the board, or None after `timeout` seconds."""
    sock.settimeout(timeout)
    try:
        packet, peer = sock.recvfrom(1024)
    except socket.timeout:
        return None, None
    opcode = struct.unpack_from('>H', packet)[0]
    if opcode == ERROR:
        code = struct.unpack_from('>H', packet, 2)[0]
        raise Ended('error %d: %s' % (code, packet[4:].split(b'\0')[0].decode()))
    return packet, peer


def await_ack(sock, block):
    """Waits for block's ACK; earlier ACKs (the service's resends) pass."""
    while True:
        packet, peer = receive(sock, ANSWER_S)
        if packet is None:
            sys.exit('FAIL: no ACK of block %d' % block)
        opcode, number = struct.unpack_from('>HH', packet)
        if opcode == ACK and number == block:
            return peer
        if opcode != ACK or number > block:
            sys.exit('FAIL: answer %d %d while waiting for the ACK of block %d' % (opcode, number, block))


def data(number, payload):
    return struct.pack('>HH', DATA, number & 0xFFFF) + payload


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('host')
    parser.add_argument('file')
    parser.add_argument('--twice', type=int)
    parser.add_argument('--early', type=int)
    parser.add_argument('--during', nargs=2, metavar=('N', 'COMMAND'))
    args = parser.parse_args()
    upload = open(args.file, 'rb').read()
    # The last block short, empty when the upload is a multiple of the block.
    blocks = [upload[at:at + BLOCK] for at in range(0, len(upload) + 1, BLOCK)]
    during = int(args.during[0]) if args.during else None
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.sendto(struct.pack('>H', WRQ) + b'upgrade.img\0octet\0', (args.host, 69))
    try:
        server = await_ack(sock, 0)
        number = 1
        while number <= len(blocks):
            payload = blocks[number - 1]
            if number == args.early and number < len(blocks):
                sock.sendto(data(number + 1, blocks[number]), server)
                if receive(sock, SILENCE_S)[0] is not None:
                    sys.exit('FAIL: block %d sent ahead of its turn was answered' % (number + 1))
                print('block %d ahead of its turn: not acknowledged' % (number + 1))
            sock.sendto(data(number, payload), server)
            await_ack(sock, number)
            if number == args.twice:
                sock.sendto(data(number, payload), server)
                await_ack(sock, number)
                print('block %d sent twice: acknowledged again' % number)
            if number == during:
                run = subprocess.run(args.during[1], shell=True, capture_output=True, text=True, timeout=10)
                print('during block %d: %s' % (number, (run.stdout + run.stderr).strip()))
            number += 1
        print('acknowledged all')
    except Ended as end:
        print(end)


if __name__ == '__main__':
    main()
