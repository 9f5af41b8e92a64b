// hexgen: writes a deterministic Intel HEX file (CR LF, type 04 records)
// for the benchmarks, through the kit's HEX writer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hexfile/HexWriter.h"

namespace {

// The bytes are written a 64 KiB stretch at a time: the writer cuts its
// records there anyway, so the file is what it would be in one piece.
constexpr uint32_t kStretch = 0x10000;

bool Put(const std::string &text)
{
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

int main(int argc, char **argv)
{
  unsigned long bytes = 4096;
  unsigned long base = 0x08000000;
  unsigned long recordLength = 16;
  unsigned long seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const unsigned long value = std::strtoul(argv[i + 1], nullptr, 0);
    if (!std::strcmp(argv[i], "--bytes"))
      bytes = value;
    else if (!std::strcmp(argv[i], "--base"))
      base = value;
    else if (!std::strcmp(argv[i], "--record"))
      recordLength = value;
    else if (!std::strcmp(argv[i], "--seed"))
      seed = value;
    else {
      std::fprintf(stderr, "usage: hexgen [--bytes N] [--base ADDR] [--record N] [--seed S] > file.hex\n");
      return 2;
    }
  }
  if (recordLength == 0 || recordLength > kHexLongestData) recordLength = 16;

  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
  HexWriter writer(recordLength);
  std::vector<uint8_t> data(kStretch);
  bool written = true;
  for (unsigned long offset = 0; offset < bytes && written;) {
    const uint32_t address = static_cast<uint32_t>(base + offset);
    const size_t length = std::min<unsigned long>(bytes - offset, kStretch - (address & (kStretch - 1)));
    for (size_t i = 0; i < length; ++i) {
      state = state * 1664525u + 1013904223u;
      data[i] = static_cast<uint8_t>(state >> 24);
    }
    writer.Data(address, data.data(), length);
    written = Put(writer.Take());
    offset += length;
  }
  writer.End();
  return written && Put(writer.Take()) ? 0 : 1;
}
