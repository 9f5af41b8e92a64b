// The image assembler's converter on any file: no read or write outside
// its buffers, no file left open, results within the assembler's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoryFileSystem.h"
#include "imgmerge/BinImage.h"
#include "imgmerge/HexToBin.h"
#include "imgmerge/Log.h"

namespace {

void Check(bool condition)
{
  if (!condition) std::abort();
}

class StillClock final : public LogClock {
 public:
  LocalTime Now() override { return LocalTime{0, 0, 0, 0}; }
};

class AnswerNo final : public OverwriteQuestion {
 public:
  OverwriteAnswer Ask(const char *, const char *) override { return OverwriteAnswer::No; }
};

void FuzzConvert(const uint8_t *data, size_t size)
{
  MemoryFileSystem files;
  files.Put("fw/app.hex", MemoryFileSystem::Bytes(data, data + size));
  // An odd first byte leaves a BIN file in the way, so the question is asked.
  if (size > 0 && (data[0] & 1)) files.Put("fw/APP.BIN", MemoryFileSystem::Bytes{1, 2, 3});
  StillClock clock;
  Log log(clock, nullptr);
  AnswerNo question;
  std::string path = "fw/app.hex";
  const BinConversion result = ConvertHexToBin(ConverterEnvironment{files, log, question, PathStyle::Posix}, path);

  Check(files.OpenFiles() == 0);
  Check(result.binSize % 4 == 0 && result.binSize <= kBinImageSize);
  if (!result.binPath.empty()) {
    Check(result.binPath == "fw/APP.BIN");
    if (!(data[0] & 1)) Check(files.Contents(result.binPath).size() == result.binSize);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzConvert(data, size);
  return 0;
}
