"""The board's wire as its --pcap file holds it: classic pcap, Ethernet frames."""
import struct
from dataclasses import dataclass

PCAP_MAGIC_US = 0xA1B2C3D4
LINKTYPE_ETHERNET = 1
ETHERTYPE_IPV4 = 0x0800
IP_PROTO_TCP = 6
IP_PROTO_UDP = 17

TCP_FIN = 0x01
TCP_SYN = 0x02
TCP_RST = 0x04


@dataclass
class Segment:
    """A TCP segment or UDP datagram seen on the wire."""
    protocol: int
    src: str
    dst: str
    sport: int
    dport: int
    flags: int  # TCP flags; 0 for UDP
    payload: int  # bytes of payload
    seq: int = 0  # TCP sequence number; 0 for UDP


def frames(path):
    """Yields every frame of a classic pcap file as bytes."""
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) < 24:
        return
    magic, _, _, _, _, _, linktype = struct.unpack_from('<IHHiIII', data, 0)
    if magic != PCAP_MAGIC_US or linktype != LINKTYPE_ETHERNET:
        raise ValueError(f'{path}: not a little-endian Ethernet pcap file')
    at = 24
    while at + 16 <= len(data):
        _, _, captured, _ = struct.unpack_from('<IIII', data, at)
        at += 16
        if at + captured > len(data):
            return  # the board is still writing this one
        yield data[at:at + captured]
        at += captured


def _address(raw):
    return '.'.join(str(b) for b in raw)


def segments(path):
    """The IPv4 TCP and UDP packets of the capture, in wire order."""
    for frame in frames(path):
        if len(frame) < 34 or struct.unpack_from('!H', frame, 12)[0] != ETHERTYPE_IPV4:
            continue
        ip = frame[14:]
        header = (ip[0] & 0x0F) * 4
        total = struct.unpack_from('!H', ip, 2)[0]
        protocol = ip[9]
        src, dst = _address(ip[12:16]), _address(ip[16:20])
        body = ip[header:total]
        if protocol == IP_PROTO_TCP and len(body) >= 20:
            sport, dport = struct.unpack_from('!HH', body, 0)
            offset = (body[12] >> 4) * 4
            seq = struct.unpack_from('!I', body, 4)[0]
            yield Segment(protocol, src, dst, sport, dport, body[13], len(body) - offset, seq)
        elif protocol == IP_PROTO_UDP and len(body) >= 8:
            sport, dport, length = struct.unpack_from('!HHH', body, 0)
            yield Segment(protocol, src, dst, sport, dport, 0, length - 8)
