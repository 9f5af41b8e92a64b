"""Linux as the board's peer: one case of the network tests, run inside the
namespace net_test.sh made, with the board already up.

usage: linux_peer.py CASE   (environment: BOARD_IP, LINUX_IP, TAP, CONTROL,
BOARD_OUT, PCAP, SLOT_FLOOR)
Exit status 0 when every check of the case held; a failure says what was seen.
"""
import os
import re
import select
import socket
import struct
import subprocess
import sys
import threading
import time
import traceback

import capture

BOARD_IP = os.environ['BOARD_IP']
LINUX_IP = os.environ['LINUX_IP']
TAP = os.environ['TAP']
CONTROL = os.environ['CONTROL']
BOARD_OUT = os.environ['BOARD_OUT']
PCAP = os.environ['PCAP']

ECHO, DISCARD, SOURCE = 7, 9, 19
PATTERN_PERIOD = 251


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


# --- The board's side: its UART lines and its control FIFO ---

def board_lines():
    with open(BOARD_OUT, errors='replace') as f:
        return f.read().splitlines()


def board_says(pattern, seconds=5.0, after=0):
    """The first line from index `after` on matching the regex, waiting at most `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        lines = board_lines()
        for line in lines[after:]:
            match = re.search(pattern, line)
            if match:
                return match
        if time.monotonic() > deadline:
            raise Failure(f'the board did not print /{pattern}/ within {seconds} s')
        time.sleep(0.02)


def control(command):
    with open(CONTROL, 'w') as fifo:
        fifo.write(command + '\n')


def pools():
    """(in use, at start) as the board reports them."""
    mark = len(board_lines())
    control('pools')
    match = board_says(r'^pools: in use (\d+), at start (\d+)', after=mark)
    return int(match.group(1)), int(match.group(2))


def pools_return(seconds=10.0):
    """Waits for the board's pools to come back to where they started."""
    deadline = time.monotonic() + seconds
    while True:
        used, start = pools()
        if used == start:
            return
        if time.monotonic() > deadline:
            raise Failure(f'pools in use {used}, at start {start}: not back after {seconds} s')
        time.sleep(0.5)


# --- Streams ---

def pattern(length, start=0):
    period = bytes(i % PATTERN_PERIOD for i in range(PATTERN_PERIOD))
    offset = start % PATTERN_PERIOD
    reps = (offset + length) // PATTERN_PERIOD + 1
    return (period * reps)[offset:offset + length]


def connect(port, timeout=5.0):
    """A blocking connection: waits are bounded where they are made (a timeout
    on the socket would also bound a whole sendall)."""
    s = socket.create_connection((BOARD_IP, port), timeout=timeout)
    s.settimeout(None)
    return s


def readable(s, seconds):
    return bool(select.select([s], [], [], seconds)[0])


def receive_exactly(s, length, stall=5.0):
    """Reads `length` bytes; returns them and the longest wait between two reads."""
    parts, have, longest, last = [], 0, 0.0, time.monotonic()
    while have < length:
        if not readable(s, stall):
            raise Failure(f'no byte for {stall} s after {have} of {length}')
        chunk = s.recv(min(65536, length - have))
        now = time.monotonic()
        longest, last = max(longest, now - last), now
        if not chunk:
            raise Failure(f'the board ended the stream after {have} of {length} bytes')
        parts.append(chunk)
        have += len(chunk)
    return b''.join(parts), longest


def echo(s, data, stall=5.0):
    """Sends `data` while reading its echo; checks it byte for byte."""
    failures = []

    def send():
        try:
            s.sendall(data)
        except OSError as error:
            failures.append(error)

    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    try:
        back, longest = receive_exactly(s, len(data), stall)
    finally:
        sender.join(timeout=stall)
    check(not failures, f'sending failed: {failures}')
    if back != data:
        first = next(i for i in range(len(data)) if back[i] != data[i])
        raise Failure(f'echo differs from byte {first} on')
    return longest


def connected_slot(port, after):
    match = board_says(rf'^slot (\d+): connected {re.escape(LINUX_IP)}:(\d+) to port {port}$', after=after)
    return int(match.group(1))


def served(s):
    """True when the connection echoes a byte; False when the board reset it."""
    try:
        s.sendall(b'?')
        check(readable(s, 5), 'a connection neither echoed nor was reset within 5 s')
        return s.recv(1) == b'?'
    except (ConnectionResetError, BrokenPipeError):
        return False


def echo_connection():
    """An echo connection that answers, or None when the board reset it (its
    reset may come while Linux still completes the connect)."""
    try:
        s = connect(ECHO)
    except ConnectionResetError:
        return None
    if served(s):
        return s
    s.close()
    return None


def open_until_refused(limit=40):
    """Opens echo connections until the board resets one: the served ones."""
    open_ones = []
    for _ in range(limit):
        s = echo_connection()
        if s is None:
            return open_ones
        open_ones.append(s)
    raise Failure(f'{limit} connections served: the board has no slot limit?')


# --- Cases ---

def case_tcp_echo():
    with connect(ECHO) as s:
        echo(s, os.urandom(1 << 20))


def case_echo_half_close():
    """Linux sends and ends its side at once (as nc does): the board echoes all
    of it after Linux's FIN, then ends its own side."""
    data = os.urandom(100 * 1000)
    with connect(ECHO) as s:
        s.sendall(data)
        s.shutdown(socket.SHUT_WR)
        back, _ = receive_exactly(s, len(data))
        check(back == data, 'the echo after our end differs')
        check(readable(s, 5), 'the board did not end its side within 5 s of the echo')
        check(s.recv(1) == b'', 'the board sent more than the echo')


def case_tcp_echo_parallel():
    failures = []

    def one(seed):
        try:
            with connect(ECHO) as s:
                echo(s, bytes((seed * 7 + i) & 0xFF for i in range(256 * 1024)), stall=10)
        except (Failure, OSError) as error:
            failures.append(f'connection {seed}: {error}')

    workers = [threading.Thread(target=one, args=(n,), daemon=True) for n in range(8)]
    for w in workers:
        w.start()
    for w in workers:
        w.join(timeout=60)
    check(not failures, '; '.join(failures))
    check(not any(w.is_alive() for w in workers), 'an echo did not finish within 60 s')


def case_udp_echo():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((LINUX_IP, 0))
        s.settimeout(2)
        for length in (1, 2, 100, 1471, 1472):
            data = os.urandom(length)
            s.sendto(data, (BOARD_IP, ECHO))
            back, sender = s.recvfrom(2048)
            check(sender == (BOARD_IP, ECHO), f'{length} bytes: answered from {sender}')
            check(back == data, f'{length} bytes: came back as {len(back)} different bytes')


def case_discard():
    mark = len(board_lines())
    with connect(DISCARD) as s:
        slot = connected_slot(DISCARD, mark)
        block = os.urandom(64 * 1024)
        for _ in range(64):
            s.sendall(block)
        s.shutdown(socket.SHUT_WR)
        check(readable(s, 10), 'the board did not end its side within 10 s of ours')
        check(s.recv(1) == b'', 'the board sent data on the discard port instead of its end')
    board_says(rf'^slot {slot}: disconnect$', after=mark)


def case_source():
    with connect(SOURCE) as s:
        data, _ = receive_exactly(s, 1 << 20)
    check(data == pattern(len(data)), 'the source stream is not byte n = n mod 251')


def case_slots():
    mark = len(board_lines())
    served_ones = open_until_refused()
    check(len(served_ones) >= int(os.environ.get('SLOT_FLOOR', '6')),
          f'only {len(served_ones)} connections served')
    connected = [line for line in board_lines()[mark:] if re.search(r'^slot \d+: connected', line)]
    check(len(connected) == len(served_ones),
          f'{len(served_ones)} served but {len(connected)} connections reported')
    for n in range(2):
        check(echo_connection() is None, f'extra connection {n} was served beyond the {len(served_ones)} slots')
    after_extras = [line for line in board_lines()[mark:] if re.search(r'^slot \d+: connected', line)]
    check(len(after_extras) == len(served_ones), f'the extras were reported: {after_extras[len(served_ones):]}')
    for s in served_ones:
        check(served(s), 'a served connection stopped echoing while the extras came')
    for s in served_ones:
        s.close()
    # every freed slot serves again
    time.sleep(0.5)
    again = open_until_refused()
    for s in again:
        s.close()
    check(len(again) == len(served_ones), f'{len(served_ones)} served at first, {len(again)} after closing them')


def tcp_segments(port):
    return [seg for seg in capture.segments(PCAP)
            if seg.protocol == capture.IP_PROTO_TCP and seg.src == BOARD_IP and seg.sport == port]


def board_ends(command, by_reset):
    """The board ends a discard connection on `command`: with a reset or a FIN,
    as Linux's socket and the capture both show."""
    mark = len(board_lines())
    with connect(DISCARD) as s:
        connected_slot(DISCARD, mark)
        sport = s.getsockname()[1]
        control(command)
        check(readable(s, 5), f'the board\'s {command} did not reach Linux within 5 s')
        try:
            data = s.recv(1)
        except ConnectionResetError:
            data = None
    if by_reset:
        check(data is None, f'the stream went on after {command} (read {data!r})')
    else:
        check(data == b'', f'{command} did not end the stream in order (read {data!r})')
    time.sleep(0.3)
    flags = [seg.flags for seg in tcp_segments(DISCARD) if seg.dport == sport]
    wanted, unwanted = (capture.TCP_RST, capture.TCP_FIN) if by_reset else (capture.TCP_FIN, capture.TCP_RST)
    check(any(f & wanted for f in flags), f'{command}: the capture has no {"RST" if by_reset else "FIN"} from the board')
    check(not any(f & unwanted for f in flags), f'{command}: the board also sent {"FIN" if by_reset else "RST"}')


def case_close_disconnect():
    board_ends('disconnect', by_reset=False)


def case_close_reset():
    board_ends('reset', by_reset=True)


def case_peer_close():
    mark = len(board_lines())
    s = connect(DISCARD)
    slot = connected_slot(DISCARD, mark)
    s.close()
    board_says(rf'^slot {slot}: disconnect$', after=mark)


def case_peer_reset():
    mark = len(board_lines())
    s = connect(DISCARD)
    slot = connected_slot(DISCARD, mark)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
    s.close()
    board_says(rf'^slot {slot}: timeout$', after=mark)


def nft(*commands):
    for command in commands:
        subprocess.run(['nft'] + command.split(), check=True)


def case_isn():
    """The board's initial sequence numbers, read from its SYN-ACKs to six
    connections from Linux's successive ports: a keyed hash of the ports puts
    them anywhere in the 32-bit space, where lwIP's counter plus its ticks
    steps them by a few hundred. Two steps under 2^20 by chance: about once in
    400,000 runs."""
    ports = []
    for _ in range(6):
        with connect(DISCARD) as s:
            ports.append(s.getsockname()[1])
    time.sleep(0.3)
    segments = tcp_segments(DISCARD)
    isns = []
    for port in ports:
        synacks = [seg.seq for seg in segments if seg.dport == port and seg.flags & capture.TCP_SYN]
        check(synacks, f'no SYN-ACK to port {port} in the capture')
        isns.append(synacks[0])
    steps = [min((b - a) % 2**32, (a - b) % 2**32) for a, b in zip(isns, isns[1:])]
    check(sum(step < 2**20 for step in steps) <= 1, f'initial sequence numbers {isns} step by {steps}: a counter')


def case_keepalive():
    idle, interval, count = (int(v) for v in os.environ['KEEPALIVE'].split(','))
    mark = len(board_lines())
    with connect(DISCARD) as s:
        slot = connected_slot(DISCARD, mark)
        start = time.monotonic()
        # The peer drops off the wire without a word.
        nft('add table inet cut',
            'add chain inet cut in { type filter hook input priority 0 ; }',
            'add chain inet cut out { type filter hook output priority 0 ; }',
            f'add rule inet cut in ip saddr {BOARD_IP} drop',
            f'add rule inet cut out ip daddr {BOARD_IP} drop')
        bound = idle + count * interval + 1
        board_says(rf'^slot {slot}: timeout$', seconds=bound + 2, after=mark)
        took = time.monotonic() - start
    check(took <= bound, f'timeout reported after {took:.1f} s, bound {bound} s')
    check(took >= idle, f'timeout reported after {took:.1f} s, before the idle time of {idle} s')


def case_zero_copy_source():
    with connect(SOURCE, timeout=10) as s:
        data, _ = receive_exactly(s, 1 << 20, stall=10)
    check(data == pattern(len(data)), 'a zero-copy buffer was changed before the wire had it')


def udp_datagrams(s, seconds):
    got, deadline = [], time.monotonic() + seconds
    while time.monotonic() < deadline:
        s.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            got.append(s.recvfrom(4096))
        except socket.timeout:
            break
    return got


def case_udp_persistent():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((LINUX_IP, 9999))
        mark = len(board_lines())
        control(f'udp-send {LINUX_IP} 9999 3000')
        result = board_says(r'^udp-send: result 0x([0-9A-Fa-f]{2}), (\d+) bytes', after=mark)
        check(result.group(1) == '00', f'persistent send reported 0x{result.group(1)}')
        got = udp_datagrams(s, 1.0)
    check([len(d) for d, _ in got] == [1472, 1472, 56], f'datagrams of {[len(d) for d, _ in got]}')
    check(b''.join(d for d, _ in got) == pattern(3000), 'the datagrams do not carry the 3000 bytes in order')
    check(all(sender == (BOARD_IP, ECHO) for _, sender in got), 'sent from another port than the UDP socket\'s')


def case_arp_failure():
    absent = re.sub(r'\.\d+$', '.9', LINUX_IP)
    mark = len(board_lines())
    control(f'udp-send {absent} 9999 100')
    result = board_says(r'^udp-send: result 0x([0-9A-Fa-f]{2})', after=mark)
    check(result.group(1).upper() == 'FA', f'send to an absent address reported 0x{result.group(1)}, not 0xFA')
    subprocess.run(['ip', 'addr', 'add', f'{absent}/24', 'dev', TAP], check=True)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((absent, 9999))
        got = udp_datagrams(s, 2.0)
    check(not got, f'the failed datagram arrived later: {len(got)} datagrams')
    late = [seg for seg in capture.segments(PCAP) if seg.protocol == capture.IP_PROTO_UDP and seg.dst == absent]
    check(not late, 'a datagram to the absent address is on the wire')


def case_window():
    # The board keeps no out-of-order segments, so a reordered one is lost to
    # it; Linux, having seen reordering, waits for its retransmission timer
    # rather than three duplicate ACKs, and after a few losses in a row that
    # timer has backed off to seconds (0.4, 0.8, 1.7 and 2.35 s seen; it
    # doubles). A stall past five doublings is the board's.
    with connect(ECHO, timeout=10) as s:
        longest = echo(s, os.urandom(1000 * 1000), stall=15.0)
    print(f'longest wait between two reads: {longest:.2f} s')


def case_connect_out():
    port = int(os.environ['CONNECT_PORT'])
    time.sleep(1.5)  # refused at first: the board must try again
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((LINUX_IP, port))
        listener.listen(1)
        listener.settimeout(8)
        s, peer = listener.accept()
        with s:
            check(peer[0] == BOARD_IP, f'connection from {peer}')
            echo(s, os.urandom(100 * 1000))


def case_soak():
    cycles = int(os.environ.get('SOAK_CYCLES', '10000'))
    served_ones = open_until_refused()
    slots = len(served_ones)
    for s in served_ones:
        s.close()
    time.sleep(0.5)
    start = time.monotonic()
    for n in range(cycles):
        message = struct.pack('!I', n) * 4
        with connect(ECHO) as s:
            s.sendall(message)
            back, _ = receive_exactly(s, len(message))
            check(back == message, f'cycle {n}: echo differs')
    took = time.monotonic() - start
    print(f'{cycles} connect/echo/close cycles in {took:.1f} s ({cycles / took:.0f} per second)')
    pools_return()
    again = open_until_refused()
    for s in again:
        s.close()
    check(len(again) == slots, f'{slots} slots served before the soak, {len(again)} after')


CASES = {
    'tcp-echo': case_tcp_echo,
    'echo-half-close': case_echo_half_close,
    'tcp-echo-parallel': case_tcp_echo_parallel,
    'udp-echo': case_udp_echo,
    'discard': case_discard,
    'source': case_source,
    'slots': case_slots,
    'close-disconnect': case_close_disconnect,
    'close-reset': case_close_reset,
    'peer-close': case_peer_close,
    'peer-reset': case_peer_reset,
    'keepalive': case_keepalive,
    'isn': case_isn,
    'zero-copy-source': case_zero_copy_source,
    'udp-persistent': case_udp_persistent,
    'arp-failure': case_arp_failure,
    'window': case_window,
    'connect-out': case_connect_out,
    'soak': case_soak,
}


def main():
    name = sys.argv[1]
    try:
        CASES[name]()
    except Failure as error:
        print(f'FAIL: {name}: {error}')
        return 1
    except OSError:
        print(f'FAIL: {name}: {traceback.format_exc()}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
