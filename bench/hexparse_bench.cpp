// HEX parsing throughput, in bytes of HEX text per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hexfile/HexParser.h"
#include "hexfile/HexWriter.h"
#include "upgen/ImageLoader.h"

namespace {

// Flash firmware as linkers write it: CR LF, type 04 records at 64 KiB steps,
// from 0x08000000 up.
std::string FirmwareHex(size_t bytes, size_t recordLength)
{
  uint32_t state = 12345;
  std::vector<uint8_t> data(bytes);
  for (uint8_t &byte : data) byte = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
  HexWriter writer(recordLength);
  writer.Data(0x08000000, data.data(), data.size());
  writer.End();
  return writer.Text();
}

void BM_ParseHexImage(benchmark::State &state)
{
  const std::string text = FirmwareHex(kHexImageLimit, size_t(state.range(0)));
  std::vector<uint8_t> area(kImageAreaSize);
  for (auto _ : state) {
    uint32_t length = 0;
    if (!ParseHexImage(text.data(), text.size(), area.data(), length)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(area.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.SetLabel("300 KiB image, " + std::to_string(state.range(0)) + "-byte records");
}
BENCHMARK(BM_ParseHexImage)->Arg(16)->Arg(32);

void BM_ParseHexAssembler(benchmark::State &state)
{
  const std::string text = FirmwareHex(512 * 1024, 16);
  std::vector<uint8_t> area(524288);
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
