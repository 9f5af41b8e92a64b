// Frames from anyone on the LAN into the firmware's network stack: lwIP, the
// interface layer's hooks and the socket library's receive rings, with a UDP
// socket in each copy mode, a raw socket and a bound TCP socket open. Nothing
// may read or write outside its memory, and every ring must stay consistent.
//
// Input: one byte whose bit 0 picks the rings' block copy mode, then
// records of [flags][length, 2 bytes, big-endian][frame], each frame
// taken in by one pass of the main task. Flags: bits 0-6 the milliseconds to
// let pass first; bit 7 to set the frame's IPv4 checksums right, so that
// mutations reach past lwIP's checks as a deliberate sender's would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ZM740Netif.h"
#include "zm740sock/zm740sock.h"

namespace {

constexpr size_t kRecordHead = 3;
constexpr uint8_t kSealChecksums = 0x80;
constexpr size_t kEthernetHead = 14;
constexpr size_t kLongestFrame = 1518;
constexpr UINT8 kDeviceIp[4] = {192, 168, 1, 10};
constexpr UINT8 kGateway[4] = {192, 168, 1, 1};
constexpr UINT8 kMask[4] = {255, 255, 255, 0};
constexpr UINT8 kDeviceMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x10};
constexpr UINT8 kPeerIp[4] = {192, 168, 1, 20};
// Eight slots, ping answered.
constexpr UINT32 kConfig = 8 | (1u << 13);

void Check(bool condition) {
    if (!condition) std::abort();
}

// The MAC double: one frame a pass, the one the harness put there.
const UINT8* Waiting;
UINT32 WaitingLength;

const UINT8* Receive(UINT32* length) {
    if (Waiting == nullptr) return nullptr;
    *length = WaitingLength;
    return Waiting;
}

void Release() { Waiting = nullptr; }

void Transmit(const UINT8*, UINT32) {}

const ZM740MacPort FuzzPort = {nullptr, Receive, Release, Transmit};

uint32_t Sum(const uint8_t* bytes, size_t length, uint32_t sum = 0) {
    for (size_t i = 0; i + 1 < length; i += 2) sum += uint32_t(bytes[i]) << 8 | bytes[i + 1];
    if (length & 1) sum += uint32_t(bytes[length - 1]) << 8;
    return sum;
}

void Store(uint8_t* field, uint32_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    const uint16_t folded = static_cast<uint16_t>(~sum);
    field[0] = static_cast<uint8_t>(folded >> 8);
    field[1] = static_cast<uint8_t>(folded);
}

// The IPv4 header checksum and the ICMP, UDP or TCP checksum, over the bytes
// the frame holds.
void SealChecksums(uint8_t* frame, size_t length) {
    if (length < kEthernetHead + 20 || frame[12] != 0x08 || frame[13] != 0x00) return;
    uint8_t* ip = frame + kEthernetHead;
    const size_t header = size_t(ip[0] & 0x0F) * 4;
    const size_t available = length - kEthernetHead;
    if (header < 20 || header > available) return;
    ip[10] = ip[11] = 0;
    Store(ip + 10, Sum(ip, header));
    const size_t total = std::min<size_t>(size_t(ip[2]) << 8 | ip[3], available);
    if (total <= header) return;
    uint8_t* payload = ip + header;
    const size_t payloadLength = total - header;
    const size_t field = ip[9] == 1 ? 2 : ip[9] == 17 ? 6 : ip[9] == 6 ? 16 : 0;
    if (field == 0 || payloadLength < field + 2) return;
    payload[field] = payload[field + 1] = 0;
    uint32_t sum = 0;
    if (ip[9] != 1) sum = Sum(ip + 12, 8, ip[9] + uint32_t(payloadLength));  // the pseudo header
    Store(payload + field, Sum(payload, payloadLength, sum));
}

UINT8 UdpRing[64];
UINT8 HandedRing[48];
UINT8 RawRing[100];
UINT8 TcpRing[128];

void Handed(ZM740SocketRecord* sock, UINT32, UINT16, UINT8* data, UINT32 length) {
    Check(data == sock->RingStart && length <= 4096);
    Check(length <= sock->RingSize);
}

void Open(UINT32 protocol, UINT16 localPort, UINT8* ring, UINT32 size, ZM740EventHandler handler = nullptr) {
    ZM740SocketRecord tmpl = {};
    tmpl.Protocol = protocol;
    tmpl.LocalPort = localPort;
    std::memcpy(tmpl.RemoteAddr, kPeerIp, 4);
    tmpl.RemotePort = 9;
    tmpl.RingStart = ring;
    tmpl.RingSize = size;
    tmpl.EventHandler = handler;
    UINT8 id;
    Check(ZM740NET_SocketCreat(&id, &tmpl) == 0);
}

void Start(UINT32 cfgFlags) {
    Waiting = nullptr;
    ZM740CfgRecord cfg = {1536, 1460, 0, 0, cfgFlags};
    ZM740NET_ConfigLIB(&cfg);
    ZM740NETConfig = kConfig;
    ZM740NET_Init(kDeviceIp, kGateway, kMask, kDeviceMac);
    Open(PROTO_UDP, 6000, UdpRing, sizeof UdpRing);
    Open(PROTO_UDP, 6001, HandedRing, sizeof HandedRing, Handed);
    Open(PROTO_IP_RAW, 253, RawRing, sizeof RawRing);
    Open(PROTO_TCP, 7000, TcpRing, sizeof TcpRing);
}

// What the application may rely on: the count within the ring's size, both
// pointers inside the ring, and the count the distance between them.
void CheckRing(const ZM740SocketRecord& slot) {
    if (slot.RingStart == nullptr || slot.RingSize == 0) return;
    Check(slot.RingCount <= slot.RingSize);
    Check(slot.RingRead >= slot.RingStart && slot.RingRead < slot.RingStart + slot.RingSize);
    Check(slot.RingWrite >= slot.RingStart && slot.RingWrite < slot.RingStart + slot.RingSize);
    const UINT32 distance = static_cast<UINT32>((slot.RingWrite - slot.RingRead + slot.RingSize) % slot.RingSize);
    Check(distance == slot.RingCount % slot.RingSize);
}

// The main loop of a firmware: events polled, every ring read empty.
void Drain() {
    ZM740NET_GetGlobalInt();
    for (UINT8 index = 0; index < SocketNum; ++index) {
        const ZM740SocketRecord& slot = SocketInf[index];
        ZM740NET_GetSocketInt(index);
        CheckRing(slot);
        if (slot.Protocol == PROTO_TCP) continue;
        UINT8 bytes[128];
        UINT32 length = sizeof bytes;
        ZM740NET_SocketRecv(index, bytes, &length);
        Check(length <= sizeof bytes);
        CheckRing(slot);
    }
}

}  // namespace

// The MAC ZM740NET_Init opens: the double, in place of the chip's driver.
extern "C" const ZM740MacPort* ZM740NetifDefaultPort(void) { return &FuzzPort; }

// The MAC driver's interrupt routine: this MAC raises none.
extern "C" void ethctl_isr(UINT32) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Start((data[0] & 1) != 0 ? CFG_RING_BLOCK_COPY : 0);
    size_t at = 1;
    while (size - at >= kRecordHead) {
        const UINT32 elapse = data[at] & ~kSealChecksums;
        const bool seal = (data[at] & kSealChecksums) != 0;
        const size_t length = std::min<size_t>((size_t{data[at + 1]} << 8 | data[at + 2]), kLongestFrame);
        at += kRecordHead;
        const size_t taken = std::min(length, size - at);
        // A copy of exactly the frame's bytes, so any read past them is caught.
        UINT8* frame = static_cast<UINT8*>(std::malloc(taken == 0 ? 1 : taken));
        std::memcpy(frame, data + at, taken);
        at += taken;
        if (seal) SealChecksums(frame, taken);
        Waiting = frame;
        WaitingLength = static_cast<UINT32>(taken);
        ZM740NET_TimeIsr(elapse);
        for (int pass = 0; pass < 4 && Waiting != nullptr; ++pass) ZM740NET_MainTask();
        Check(Waiting == nullptr);
        std::free(frame);
        Drain();
    }
    return 0;
}
