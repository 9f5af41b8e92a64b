// hexgen: writes a deterministic Intel HEX file (CR LF, type 04 records)
// for the benchmarks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The checksum makes all bytes of a record add up to 0 modulo 256. For the end record the sum is
// 1, giving FF and the line :00000001FF; for type 04 with data 08 00 it is 2+4+8 = 14, giving F2.
void Record(FILE* out, uint8_t type, uint16_t address, const uint8_t* data, size_t length) {
    unsigned sum = static_cast<unsigned>(length) + (address >> 8) + (address & 0xFF) + type;
    std::fprintf(out, ":%02X%04X%02X", static_cast<unsigned>(length), address, type);
    for (size_t i = 0; i < length; ++i) {
        std::fprintf(out, "%02X", data[i]);
        sum += data[i];
    }
    // The outer mask turns 0x100 into 00 when the sum's low byte is zero.
    std::fprintf(out, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long bytes = 4096;
    unsigned long base = 0x08000000;
    unsigned long recordLength = 16;
    unsigned long seed = 1;
    // Arguments are taken in pairs, and base 0 lets values be decimal or 0x hex.
    for (int i = 1; i + 1 < argc; i += 2) {
        const unsigned long value = std::strtoul(argv[i + 1], nullptr, 0);
        if (!std::strcmp(argv[i], "--bytes")) bytes = value;
        else if (!std::strcmp(argv[i], "--base")) base = value;
        else if (!std::strcmp(argv[i], "--record")) recordLength = value;
        else if (!std::strcmp(argv[i], "--seed")) seed = value;
        else {
            std::fprintf(stderr, "usage: hexgen [--bytes N] [--base ADDR] [--record N] [--seed S] > file.hex\n");
            return 2;
        }
    }
    // The length field is one byte and data holds 255, so anything outside 1 to 255 falls back to
    // 16.
    if (recordLength == 0 || recordLength > 255) recordLength = 16;

    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
    uint8_t data[255];
    // Matches no 16-bit upper half, so the first data record is always preceded by a type 04
    // record, even at base 0.
    long upper = -1;
    for (unsigned long offset = 0; offset < bytes;) {
        const uint32_t address = static_cast<uint32_t>(base + offset);
        if (static_cast<long>(address >> 16) != upper) {
            upper = address >> 16;
            const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            Record(stdout, 4, 0, value, 2);
        }
        // A record never crosses a 64 KiB boundary, as linkers' output does not.
        size_t length = std::min<unsigned long>(recordLength, bytes - offset);
        // At 0x0800FFF8 only 8 bytes remain, so a 16-byte record is cut to 8; the next address,
        // 0x08010000, then brings a new type 04 record.
        length = std::min<size_t>(length, 0x10000 - (address & 0xFFFF));
        for (size_t i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods.
            data[i] = static_cast<uint8_t>(state >> 24);
        }
        Record(stdout, 0, static_cast<uint16_t>(address), data, length);
        offset += length;
    }
    Record(stdout, 1, 0, nullptr, 0);
    return 0;
}
