"""TCP segments of our own making, for the cases that play a hostile peer:
Ethernet frames written straight to the tap (so neither Linux's TCP nor its
firewall sees them, and any source address can be claimed), and the board's
frames read from the tap as they arrive."""
import os
import socket
import struct
import time

import capture

ETH_P_IP = 0x0800
MSS_OPTION = 2
SEQ_SPACE = 1 << 32


def _sum16(data):
    if len(data) % 2:
        data += b'\0'
    total = sum(struct.unpack(f'!{len(data) // 2}H', data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total


def checksum(data):
    return ~_sum16(data) & 0xFFFF


def seq_add(seq, n):
    return (seq + n) % SEQ_SPACE


def seq_distance(a, b):
    """a - b as a signed 32-bit difference."""
    d = (a - b) % SEQ_SPACE
    return d - SEQ_SPACE if d >= SEQ_SPACE // 2 else d


class Wire:
    """The tap seen from Linux's side, below its IP layer."""

    def __init__(self, tap, board_ip, board_mac):
        self.board_ip = board_ip
        self.board_mac = bytes.fromhex(board_mac.replace(':', ''))
        self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_IP))
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.sock.bind((tap, ETH_P_IP))
        self.mac = self.sock.getsockname()[4]

    def close(self):
        self.sock.close()

    def send(self, src, sport, dport, seq, ack, flags, data=b'', mss=None, src_mac=None, window=65535):
        """One segment from src:sport to the board's dport."""
        options = struct.pack('!BBH', MSS_OPTION, 4, mss) if mss else b''
        offset = (20 + len(options)) // 4
        tcp = struct.pack('!HHIIBBHHH', sport, dport, seq, ack, offset << 4, flags, window, 0, 0) + options + data
        pseudo = socket.inet_aton(src) + socket.inet_aton(self.board_ip) + struct.pack('!BBH', 0, 6, len(tcp))
        tcp = tcp[:16] + struct.pack('!H', checksum(pseudo + tcp)) + tcp[18:]
        ip = struct.pack('!BBHHHBBH4s4s', 0x45, 0, 20 + len(tcp), int.from_bytes(os.urandom(2), 'big'), 0x4000,
                         64, capture.IP_PROTO_TCP, 0, socket.inet_aton(src), socket.inet_aton(self.board_ip))
        ip = ip[:10] + struct.pack('!H', checksum(ip)) + ip[12:]
        frame = self.board_mac + (src_mac or self.mac) + struct.pack('!H', ETH_P_IP) + ip + tcp
        self.sock.send(frame.ljust(60, b'\0'))  # Ethernet's shortest frame; the IP length marks the end

    def receive(self, wanted, seconds):
        """The board's next TCP segment for which wanted(segment) holds, or None
        after `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                frame = self.sock.recv(65536)
            except socket.timeout:
                return None
            segment = capture.parse(frame, time.monotonic())
            if (segment is not None and segment.protocol == capture.IP_PROTO_TCP and segment.src == self.board_ip
                    and wanted(segment)):
                return segment


class Connection:
    """A connection to the board with both sides' sequence numbers in our hands:
    what we send next starts where the board's acknowledgements say it wants
    it, so a segment the board took in wrongly shows as a moved ack, not as a
    gap."""

    def __init__(self, wire, src, sport, dport, seconds=2.0):
        self.wire, self.src, self.sport, self.dport = wire, src, sport, dport
        self.iss = int.from_bytes(os.urandom(4), 'big')
        wire.send(src, sport, dport, self.iss, 0, capture.TCP_SYN, mss=1460)
        synack = wire.receive(lambda s: self._ours(s) and s.flags & capture.TCP_SYN, seconds)
        if synack is None or not synack.flags & capture.TCP_ACK or synack.ack != seq_add(self.iss, 1):
            raise OSError(f'no SYN-ACK for our SYN within {seconds} s (got {synack})')
        self.snd = seq_add(self.iss, 1)  # the board's rcv_nxt as it last acknowledged
        self.rcv = seq_add(synack.seq, 1)  # the board's next byte
        self.send(b'')
        # A board may answer with a shut window and open it once its
        # application takes the connection: data before that tests nothing.
        if synack.window == 0 and wire.receive(lambda s: self._ours(s) and s.window, seconds) is None:
            raise OSError(f'the board kept its window shut for {seconds} s after the handshake')

    def _ours(self, segment):
        return segment.dst == self.src and segment.dport == self.sport and segment.sport == self.dport

    def send(self, data, flags=capture.TCP_ACK | capture.TCP_PSH, ack=None):
        """A segment at the board's expected sequence number."""
        if not data:
            flags = capture.TCP_ACK
        self.wire.send(self.src, self.sport, self.dport, self.snd, self.rcv if ack is None else ack, flags, data)

    def collect(self, seconds, until=None):
        """What the board sends in order within `seconds` (or until `until`
        bytes came), each piece acknowledged; follows the board's
        acknowledgements of our bytes."""
        got, deadline = b'', time.monotonic() + seconds
        while until is None or len(got) < until:
            segment = self.wire.receive(self._ours, deadline - time.monotonic())
            if segment is None:
                return got
            if segment.flags & capture.TCP_ACK and seq_distance(segment.ack, self.snd) > 0:
                self.snd = segment.ack
            if segment.data and segment.seq == self.rcv:
                got += segment.data
                self.rcv = seq_add(self.rcv, len(segment.data))
                self.send(b'')
        return got

    def reset(self):
        self.wire.send(self.src, self.sport, self.dport, self.snd, 0, capture.TCP_RST)
