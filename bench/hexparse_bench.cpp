// HEX parsing throughput, in bytes of HEX text per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hexfile/HexParser.h"
#include "upgen/ImageLoader.h"

namespace {

// Flash firmware as linkers write it: CR LF, type 04 records at 64 KiB steps.
std::string FirmwareHex(size_t bytes, size_t recordLength) {
    std::string text;
    uint32_t state = 12345;
    // Appends one record and keeps a running sum of its length, address, type and data bytes for
    // the checksum. The first type 04 record carries 08 00: 02 + 04 + 08 = 0E, so it ends in F2.
    auto record = [&](uint8_t type, uint16_t address, const uint8_t* data, size_t length) {
        char head[16];
        unsigned sum = unsigned(length) + (address >> 8) + (address & 0xFF) + type;
        std::snprintf(head, sizeof head, ":%02X%04X%02X", unsigned(length), address, type);
        text += head;
        for (size_t i = 0; i < length; ++i) {
            std::snprintf(head, sizeof head, "%02X", data[i]);
            text += head;
            sum += data[i];
        }
        // The outer mask matters when the sum's low byte is 0: 0x100 would otherwise print as
        // three digits.
        std::snprintf(head, sizeof head, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += head;
    };
    uint8_t data[255];
    for (size_t offset = 0; offset < bytes; offset += recordLength) {
        // An offset must land exactly on each 64 KiB boundary, so recordLength has to divide
        // 0x10000, as 16 and 32 do. It must also fit data's 255 bytes.
        if (offset % 0x10000 == 0) {
            // Offset 0x10000 gives upper 0x0801, that is address 0x08010000; the data records
            // carry just the low 16 bits.
            const uint16_t upper = uint16_t(0x0800 + (offset >> 16));
            const uint8_t value[2] = {uint8_t(upper >> 8), uint8_t(upper)};
            record(4, 0, value, 2);
        }
        // The fixed seed makes the bytes the same on every run, so timings compare.
        for (size_t i = 0; i < recordLength; ++i) data[i] = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
        record(0, uint16_t(offset), data, recordLength);
    }
    record(1, 0, nullptr, 0);
    return text;
}

void BM_ParseHexImage(benchmark::State& state) {
    const std::string text = FirmwareHex(kHexImageLimit, size_t(state.range(0)));
    std::vector<uint8_t> area(kImageAreaSize);
    for (auto _ : state) {
        uint32_t length = 0;
        // The text and area are built before the loop, so their cost stays out of the timing.
        if (!ParseHexImage(text.data(), text.size(), area.data(), length)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(area.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel("300 KiB image, " + std::to_string(state.range(0)) + "-byte records");
}
BENCHMARK(BM_ParseHexImage)->Arg(16)->Arg(32);

void BM_ParseHexAssembler(benchmark::State& state) {
    const std::string text = FirmwareHex(512 * 1024, 16);
    std::vector<uint8_t> area(524288);
    // The last value matches area's size and the 512 * 1024 bytes generated; change the three
    // together.
    const HexLayout layout{false, 0, 524288};
    for (auto _ : state) {
        const HexResult result = ParseHex(text.data(), text.size(), area.data(), layout);
        if (!result.ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(area.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel("512 KiB image, 16-byte records, no rebasing");
}
BENCHMARK(BM_ParseHexAssembler);

}  // namespace

BENCHMARK_MAIN();
