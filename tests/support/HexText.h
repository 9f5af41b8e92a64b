// Builds Intel HEX text for tests: records with correct checksums, CR LF ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hextext {

inline std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data,
                          const char* lineEnd = "\r\n") {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = ":";
    unsigned sum = 0;
    auto put = [&](uint8_t byte) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
        sum += byte;
    };
    put(static_cast<uint8_t>(data.size()));
    put(static_cast<uint8_t>(address >> 8));
    put(static_cast<uint8_t>(address));
    put(type);
    for (uint8_t byte : data) put(byte);
    put(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    return text + lineEnd;
}

inline std::string Data(uint16_t address, const std::vector<uint8_t>& data) { return Record(0, address, data); }
inline std::string Segment(uint16_t segment) { return Record(2, 0, {uint8_t(segment >> 8), uint8_t(segment)}); }
inline std::string Linear(uint16_t upper) { return Record(4, 0, {uint8_t(upper >> 8), uint8_t(upper)}); }
inline std::string Eof() { return ":00000001FF\r\n"; }

inline std::vector<uint8_t> Pattern(size_t count, uint8_t first = 1) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

}  // namespace hextext
