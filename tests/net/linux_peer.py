"""Linux as the board's peer: one case of the network tests, run inside the
namespace net_test.sh made, with the board already up.

usage: linux_peer.py CASE   (environment: BOARD_IP, BOARD_MAC, LINUX_IP, TAP,
CONTROL, BOARD_OUT, PCAP; some cases more)
Exit status 0 when every check of the case held; a failure says what was seen.
"""
import os
import random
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
import crafted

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


def lines_matching(pattern, after):
    return [line for line in board_lines()[after:] if re.search(pattern, line)]


def count_reaches(pattern, count, after, seconds=5.0):
    """The board's lines from index `after` on matching the regex, once there
    are `count` of them: its lines leave UART1 a while after what they report."""
    deadline = time.monotonic() + seconds
    while len(lines_matching(pattern, after)) < count and time.monotonic() < deadline:
        time.sleep(0.02)
    return lines_matching(pattern, after)


POOLS_ASKS = 5


def pools():
    """(in use, at start) as the board reports them; asked again when no
    answer comes within a second (under churn the board's full queue of
    lines drops it, and says so)."""
    for _ in range(POOLS_ASKS):
        mark = len(board_lines())
        control('pools')
        try:
            match = board_says(r'^pools: in use (\d+), at start (\d+)', seconds=1.0, after=mark)
        except Failure:
            continue
        return int(match.group(1)), int(match.group(2))
    raise Failure(f'the board did not answer "pools" in {POOLS_ASKS} asks')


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
    slots = int(os.environ['CONNECTION_SLOTS'])
    check(len(served_ones) == slots, f'{len(served_ones)} connections served, the firmware has {slots} slots for them')
    connected = count_reaches(r'^slot \d+: connected', len(served_ones), mark)
    check(len(connected) == len(served_ones),
          f'{len(served_ones)} served but {len(connected)} connections reported')
    for n in range(2):
        check(echo_connection() is None, f'extra connection {n} was served beyond the {len(served_ones)} slots')
    after_extras = count_reaches(r'^slot \d+: connected', len(served_ones) + 1, mark, seconds=1.0)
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


def cut_off():
    """The peer drops off the wire without a word: nothing more either way."""
    nft('add table inet cut',
        'add chain inet cut in { type filter hook input priority 0 ; }',
        'add chain inet cut out { type filter hook output priority 0 ; }',
        f'add rule inet cut in ip saddr {BOARD_IP} drop',
        f'add rule inet cut out ip daddr {BOARD_IP} drop')


# lwIP's keep-alive runs on its slow timer (100 ms: two of lwIP's 50 ms
# TCP_TMR_INTERVAL ticks): the first probe comes up to one tick after the idle
# time, later ones and the end on the interval; KEEPALIVE_SLACK allows the
# board's own scheduling on top (0.25 s ticks seen, intervals 1.000 s).
SLOW_TIMER = 0.1
KEEPALIVE_SLACK = 0.1


def case_keepalive():
    idle, interval, count = (int(v) for v in os.environ['KEEPALIVE'].split(','))
    mark = len(board_lines())
    with connect(DISCARD) as s:
        port = s.getsockname()[1]
        slot = connected_slot(DISCARD, mark)
        start = time.monotonic()
        cut_off()
        bound = idle + count * interval + SLOW_TIMER + KEEPALIVE_SLACK
        board_says(rf'^slot {slot}: timeout$', seconds=bound + 2, after=mark)
        took = time.monotonic() - start
    check(idle + count * interval <= took <= bound,
          f'timeout reported after {took:.2f} s, expected {idle + count * interval} to {bound:.2f} s')
    ours = [seg for seg in tcp_segments(DISCARD) if seg.dport == port]
    # discard sends no data: a probe carries the byte before the SYN-ACK's next
    probe_seq = ours[0].seq
    probes = [seg.time for seg in ours if seg.seq == probe_seq and not seg.flags & (capture.TCP_SYN | capture.TCP_RST)]
    ends = [seg.time for seg in ours if seg.flags & capture.TCP_RST]
    check(probes, 'no keep-alive probe on the wire')
    quiet_since = max(seg.time for seg in capture.segments(PCAP) if seg.protocol == capture.IP_PROTO_TCP and
                      port in (seg.sport, seg.dport) and seg.time < probes[0])
    print('keep-alive probes after ' + ', '.join(f'{t - quiet_since:.3f}' for t in probes) + ' s' +
          (f', reset after {ends[0] - quiet_since:.3f} s' if ends else ', no reset'))
    check(len(probes) == count, f'{len(probes)} keep-alive probes on the wire, expected {count}')
    check(idle <= probes[0] - quiet_since <= idle + SLOW_TIMER + KEEPALIVE_SLACK,
          f'the first probe came {probes[0] - quiet_since:.3f} s after the last segment, idle time {idle} s')
    gaps = [b - a for a, b in zip(probes, probes[1:] + ends[:1])]
    check(len(ends) == 1 and all(abs(gap - interval) <= KEEPALIVE_SLACK for gap in gaps),
          f'probes and reset {", ".join(f"{g:.3f}" for g in gaps)} s apart, interval {interval} s')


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


# 1 MB echoed on a clean wire, then on a wire losing and reordering 1 % each
# way (the board's seeded wire: the same frames lost every run). Measured on
# both modes, three runs a ring, six cases at once: the clean echo took
# 0.18-0.75 s with no wait over 0.01 s; the lossy one 11.6-12.8 s at a ring of
# 512 bytes (under one segment in flight: every loss waits for a
# retransmission timer, 200-300 ms), 0.56-1.73 s at 1460 and 0.19-0.23 s at
# 5840, its longest silence 0.63 s. Allowed: 30, 6 and 3 s, and a silence of
# 3 s (a loss whose retransmission is lost too, twice, backs off to 1.6 s),
# which a busy host's FIFO losses on the clean wire must also keep to.
WINDOW_BYTES = 1000 * 1000
WINDOW_STALL = 3.0
LOSSY_SECONDS = {512: 30.0, 1460: 6.0, 5840: 3.0}


def case_window():
    ring, clean = int(os.environ['RING']), os.environ.get('CLEAN_SECONDS')
    with connect(ECHO, timeout=10) as s:
        began = time.monotonic()
        longest = echo(s, os.urandom(WINDOW_BYTES), stall=WINDOW_STALL)
        took = time.monotonic() - began
    print(f'{"lossy" if clean else "clean"} wire: 1 MB echoed in {took:.2f} s, longest wait between two reads: '
          f'{longest:.2f} s' + (f', {took / float(clean):.0f} times the clean wire' if clean else ''))
    if clean:
        check(took <= LOSSY_SECONDS[ring], f'{took:.2f} s on the lossy wire, over the {LOSSY_SECONDS[ring]} s allowed')
    else:
        with open(os.environ['CLEAN_RESULT'], 'w') as f:
            f.write(f'{took:.3f}\n')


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


def case_uart_withheld():
    """UART1 never shows its transmitter empty: the sample's lines wait in
    their ring, dropped whole once it is full, and the network goes on.
    Released, the queued lines come out whole and in order, then the note of
    how many were dropped ahead of the next."""
    cycles = 30  # two lines each: more than the ring holds
    slot_line = rf'slot \d+: (connected {re.escape(LINUX_IP)}:\d+ to port {ECHO}|disconnect)'
    mark = len(board_lines())
    control('uart-withhold')
    time.sleep(0.2)  # the control FIFO's thread applies it
    for _ in range(cycles):
        with connect(ECHO) as s:
            echo(s, os.urandom(1000))
    time.sleep(0.5)  # the last connection's end reaches the firmware
    check(len(board_lines()) == mark, f'UART1 printed while withheld: {board_lines()[mark:]}')
    control('uart-release')
    time.sleep(0.2)
    with connect(ECHO) as s:
        echo(s, b'after the release')
    deadline = time.monotonic() + 10
    while True:
        lines = board_lines()[mark:]
        notes = [int(m.group(1)) for m in (re.fullmatch(r'debug: lines dropped: (\d+)', line) for line in lines) if m]
        events = [line for line in lines if re.fullmatch(slot_line, line)]
        if len(notes) == 1 and len(events) + notes[0] == 2 * (cycles + 1):
            break
        check(time.monotonic() < deadline, f'after the release: {lines}')
        time.sleep(0.1)
    at = next(i for i, line in enumerate(lines) if line.startswith('debug: '))
    check(at > 0 and at < len(lines) - 1, f'the note is not between queued and later lines: {lines}')
    for line in lines[:at] + lines[at + 1:]:
        check(re.fullmatch(slot_line, line), f'not a whole line of the firmware: {line!r}')
    check(lines[:at] == events[:at], 'the queued lines out of order')


# --- A hostile LAN: segments of our own making (crafted.py) ---

SYN, RST, PSH, ACK = capture.TCP_SYN, capture.TCP_RST, capture.TCP_PSH, capture.TCP_ACK


def raw_wire():
    return crafted.Wire(TAP, BOARD_IP, os.environ['BOARD_MAC'])


# A blind spoofer who guesses within ISN_NEAR of the board's next ISN needs
# only a few tries. With a keyed hash of the 4-tuple (a new source port each
# time) every ISN is uniform whatever came before: one guess lands that near
# with probability 2^-15, so ISN_HITS of the 56 guesses below do so about once
# in 10^9 runs, and 29 differences within ISN_SPREAD (a 16th of the sequence
# space) about once in 10^32.
ISN_SYNS = 30
ISN_NEAR = 1 << 16
ISN_HITS = 3
ISN_SPREAD = 1 << 28


def isn_guesses_near(isns):
    """How many guesses of each ISN from its predecessors, "the same as the
    last" and "the last plus the last step", fall within ISN_NEAR of it."""
    near = 0
    for before2, before, isn in zip(isns, isns[1:], isns[2:]):
        step = crafted.seq_distance(before, before2)
        for guess in (before, crafted.seq_add(before, step)):
            near += abs(crafted.seq_distance(isn, guess)) < ISN_NEAR
    return near


def arc_holding(values):
    """The shortest arc of the sequence space that holds every value."""
    ordered = sorted(v % crafted.SEQ_SPACE for v in values)
    gaps = [b - a for a, b in zip(ordered, ordered[1:])] + [ordered[0] + crafted.SEQ_SPACE - ordered[-1]]
    return crafted.SEQ_SPACE - max(gaps)


def case_isn():
    wire = raw_wire()
    isns, first_port = [], random.randrange(20000, 30000)
    try:
        for sport in range(first_port, first_port + ISN_SYNS):
            ours = random.getrandbits(32)
            wire.send(LINUX_IP, sport, ECHO, ours, 0, SYN, mss=1460)
            synack = wire.receive(lambda seg: seg.sport == ECHO and seg.dport == sport and seg.flags & SYN, 2.0)
            check(synack is not None, f'no SYN-ACK to port {sport} within 2 s')
            check(synack.flags & ACK and synack.ack == crafted.seq_add(ours, 1), f'SYN-ACK acknowledges {synack.ack}')
            isns.append(synack.seq)
            # the half-open connection goes (Linux, knowing no such connection, resets it too)
            wire.send(LINUX_IP, sport, ECHO, crafted.seq_add(ours, 1), 0, RST)
    finally:
        wire.close()
    steps = [crafted.seq_distance(b, a) for a, b in zip(isns, isns[1:])]
    print(f'ISNs {[hex(i) for i in isns]}')
    print(f'successive differences {steps}')
    near = isn_guesses_near(isns)
    check(near < ISN_HITS, f'{near} of {2 * (len(isns) - 2)} guesses from the previous ISNs came within '
                           f'{ISN_NEAR} of the next ISN')
    arc = arc_holding(steps)
    check(arc >= ISN_SPREAD, f'the {len(steps)} successive differences all lie within an arc of {arc} '
                             f'(less than 2^28): each ISN follows from the last')
    pools_return()


# The peer vanishes with a segment in flight: every retransmission of it waits
# at least REXMIT_GROWTH times the one before, over REXMIT_WATCH seconds. The
# watch holds three retransmissions from a first timeout of up to 3 s (lwIP's
# initial one; the emulated chip measured 2.5 s) doubling after it.
REXMIT_WATCH = 25.0
REXMIT_GROWTH = 1.5


def case_rexmit_backoff():
    mark = len(board_lines())
    with connect(SOURCE) as s:
        slot = connected_slot(SOURCE, mark)
        port = s.getsockname()[1]
        # Linux keeps reading until the cut, so its window is open and the
        # board has segments in flight, not a zero-window probe to make.
        stop = threading.Event()

        def drain():
            while not stop.is_set():
                if readable(s, 0.1) and not s.recv(65536):
                    return

        reader = threading.Thread(target=drain, daemon=True)
        reader.start()
        time.sleep(0.5)
        cut_off()
        time.sleep(REXMIT_WATCH)
        stop.set()
        reader.join()
        said = board_lines()[mark:]
        wire = [seg for seg in capture.segments(PCAP) if seg.protocol == capture.IP_PROTO_TCP
                and {seg.sport, seg.dport} == {SOURCE, port}]
        nft('delete table inet cut')
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))  # a reset ends the board's side
    # The first segment the board has no acknowledgement for: at the last
    # acknowledgement of Linux's that reached it.
    acks = [seg.ack for seg in wire if seg.src == LINUX_IP and seg.flags & ACK]
    check(acks, 'no acknowledgement of Linux\'s in the capture')
    first = max(acks, key=lambda ack: crafted.seq_distance(ack, acks[0]))
    times = [seg.time for seg in wire if seg.src == BOARD_IP and seg.payload and seg.seq == first]
    gaps = [b - a for a, b in zip(times, times[1:])]
    shown = ', '.join(f'{g:.3f}' for g in gaps[:12]) + (', ...' if len(gaps) > 12 else '')
    print(f'segment {first} sent {len(times)} times in {REXMIT_WATCH:.0f} s; gaps {shown} s')
    check(len(gaps) >= 2, f'{len(gaps)} retransmissions in {REXMIT_WATCH:.0f} s: growth needs two')
    for n, (a, b) in enumerate(zip(gaps, gaps[1:]), 2):
        check(b >= REXMIT_GROWTH * a, f'retransmission {n} came {b:.3f} s after the one before, which came '
                                      f'{a:.3f} s after its own: no backoff')
    check(f'slot {slot}: timeout' not in said, f'the board gave the connection up within {REXMIT_WATCH:.0f} s')
    pools_return()


# Echo through a peer that announces a small MSS.
MSS_ECHO_SECONDS = 60.0
MSS_CASES = {'mss-88': 88, 'mss-536': 536}


def case_mss(mss):
    mark = len(board_lines())
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    with s:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, mss)
        s.settimeout(5)
        s.connect((BOARD_IP, ECHO))
        s.settimeout(None)
        slot = connected_slot(ECHO, mark)
        port = s.getsockname()[1]
        start = time.monotonic()
        echo(s, os.urandom(1 << 20), stall=10)
        took = time.monotonic() - start
        print(f'MSS {mss}: 1 MiB echoed in {took:.2f} s')
    board_says(rf'^slot {slot}: disconnect$', after=mark)
    check(took <= MSS_ECHO_SECONDS, f'the echo took {took:.1f} s, over {MSS_ECHO_SECONDS:.0f} s')
    largest = max(seg.payload for seg in tcp_segments(ECHO) if seg.dport == port)
    check(largest <= mss, f'the board sent segments of {largest} bytes to a peer announcing MSS {mss}')
    pools_return()


# A spoofed SYN flood, paced so that it is the same every run; a real client
# meanwhile.
FLOOD_SYNS = 800
FLOOD_RATE = 100  # per second: 8 s of flood
FLOOD_SERVED = 2.0  # seconds for a real client's connect and echo


def spoofed_syns(count, seed=740):
    rng = random.Random(seed)
    prefix, taken = LINUX_IP.rsplit('.', 1)[0], {LINUX_IP, BOARD_IP}
    hosts = [f'{prefix}.{n}' for n in range(1, 255) if f'{prefix}.{n}' not in taken]
    return [(rng.choice(hosts), rng.randrange(1024, 65536), rng.getrandbits(32), bytes([2]) + rng.randbytes(5))
            for _ in range(count)]


def paced(items, rate):
    start = time.monotonic()
    for n, item in enumerate(items):
        delay = start + n / rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        yield item


def echo_within(s, seconds):
    message = os.urandom(32)
    s.sendall(message)
    back, _ = receive_exactly(s, len(message), stall=seconds)
    check(back == message, 'the echo differs')


def time_to_serve():
    """A new connection's connect and echo: seconds taken, or what went wrong."""
    start = time.monotonic()
    try:
        with socket.create_connection((BOARD_IP, ECHO), timeout=2 * FLOOD_SERVED) as s:
            s.settimeout(None)
            echo_within(s, 2 * FLOOD_SERVED)
    except (OSError, Failure) as error:
        return f'not served within {time.monotonic() - start:.1f} s ({error})'
    return time.monotonic() - start


class CraftedFlood:
    """SYNs of our own making from made-up hosts of the segment (nobody answers
    for them); reset once the flood is over, as their hosts never would."""

    def __init__(self):
        self.wire, self.spoofed = raw_wire(), spoofed_syns(FLOOD_SYNS)
        self.sender = threading.Thread(target=self.send, daemon=True)
        self.sender.start()

    def send(self):
        for host, port, seq, mac in paced(self.spoofed, FLOOD_RATE):
            self.wire.send(host, port, ECHO, seq, 0, SYN, mss=1460, src_mac=mac)

    def alive(self):
        return self.sender.is_alive()

    def end(self):
        self.sender.join()
        for host, port, seq, mac in paced(self.spoofed, 4 * FLOOD_RATE):
            self.wire.send(host, port, ECHO, crafted.seq_add(seq, 1), 0, RST, src_mac=mac)
        self.wire.close()


class Hping3Flood:
    """hping3's SYNs from random sources anywhere (the board answers them
    through its gateway, Linux, which drops the answers); their half-open
    blocks end by the board's own timeout."""

    def __init__(self):
        self.hping3 = subprocess.Popen(
            ['hping3', '-q', '-S', '-p', str(ECHO), '--rand-source', '-i', f'u{1000000 // FLOOD_RATE}',
             '-c', str(FLOOD_SYNS), BOARD_IP], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def alive(self):
        return self.hping3.poll() is None

    def end(self):
        _, errors = self.hping3.communicate(timeout=10)
        check(self.hping3.returncode == 0, f'hping3 failed: {errors.decode().strip()}')


FLOODS = {'syn-flood': CraftedFlood, 'syn-flood-hping3': Hping3Flood}


def case_syn_flood(flood_kind):
    tries, kept_failure = [], None

    def kept_echoes(when):
        """The connection made before the flood: its first failure is kept (a
        late echo would then be read as the next one's)."""
        nonlocal kept_failure
        if kept_failure is None:
            try:
                echo_within(kept, FLOOD_SERVED)
            except Failure as error:
                kept_failure = f'{when}: {error}'

    with connect(ECHO) as kept:
        echo_within(kept, FLOOD_SERVED)
        flood = flood_kind()
        began = time.monotonic()
        time.sleep(1.0)
        while flood.alive():
            tries.append(time_to_serve())
            kept_echoes(f'{time.monotonic() - began:.1f} s into the flood')
            time.sleep(0.5)
        flood.end()
        kept_echoes('after the flood')
    print('connect and echo during the flood: ' +
          ', '.join(t if isinstance(t, str) else f'{t:.3f} s' for t in tries))
    slow = [t for t in tries if isinstance(t, str) or t > FLOOD_SERVED]
    check(tries, 'no connection tried during the flood')
    faults = [f'{len(slow)} of {len(tries)} new connections not served within {FLOOD_SERVED} s'] if slow else []
    if kept_failure:
        faults.append(f'the connection made before the flood stopped echoing ({kept_failure})')
    check(not faults, '; '.join(faults))
    pools_return(30)


# Data on an established echo connection that RFC 793 says to drop: neither is
# echoed, a valid segment after them is. (what, TCP flags, how far past the
# board's next byte the acknowledgement points)
BAD_SEGMENTS = [
    ('data without ACK', PSH, 0),
    ('data acknowledging bytes never sent', ACK | PSH, 65536),
]
BAD_WAIT = 1.5


def quiet_linux_resets(sport):
    """Linux resets what the board sends to a port it has no socket on; not
    while we speak for that port ourselves."""
    nft('add table inet quiet',
        'add chain inet quiet out { type filter hook output priority 0 ; }',
        f'add rule inet quiet out ip daddr {BOARD_IP} tcp sport {sport} tcp flags & rst == rst drop')


def case_bad_ack():
    wire, sport = raw_wire(), random.randrange(20000, 30000)
    quiet_linux_resets(sport)
    try:
        c = crafted.Connection(wire, LINUX_IP, sport, ECHO)
        echoed = []
        for what, flags, ahead in BAD_SEGMENTS:
            c.send(what.encode(), flags, ack=crafted.seq_add(c.rcv, ahead))
            back = c.collect(BAD_WAIT)
            if back:
                echoed.append(f'{what} echoed as {back!r}')
        valid = b'a valid segment'
        c.send(valid)
        back = c.collect(2.0, until=len(valid))
        c.reset()
    finally:
        nft('delete table inet quiet')
        wire.close()
    check(not echoed, '; '.join(echoed))
    check(back == valid, f'a valid segment after them came back as {back!r}')
    pools_return()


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
    'zero-copy-source': case_zero_copy_source,
    'udp-persistent': case_udp_persistent,
    'arp-failure': case_arp_failure,
    'window': case_window,
    'connect-out': case_connect_out,
    'soak': case_soak,
    'uart-withheld': case_uart_withheld,
    'isn': case_isn,
    'rexmit-backoff': case_rexmit_backoff,
    **{name: (lambda mss=mss: case_mss(mss)) for name, mss in MSS_CASES.items()},
    **{name: (lambda kind=kind: case_syn_flood(kind)) for name, kind in FLOODS.items()},
    'bad-ack': case_bad_ack,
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
