#include "upgen/UpgradeImage.h"

#include "platform/ByteBuffer.h"

namespace {

void PutBigEndian32(uint8_t *out, uint32_t value)
{
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

uint32_t GetBigEndian32(const uint8_t *in)
{
  return uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | in[3];
}

}  // namespace

UpgradeHeader ReadUpgradeHeader(const uint8_t header[kUpgradeHeaderSize])
{
  return UpgradeHeader{
      {header[0], header[1]},     header[2], header[3], GetBigEndian32(header + 4), GetBigEndian32(header + 8),
      GetBigEndian32(header + 12)};
}

uint32_t ImageChecksum(const uint8_t *image, size_t length)
{
  uint32_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum += image[i];
  return sum;
}

void BuildUpgradeHeader(uint8_t major, uint8_t minor, const uint8_t *image, uint32_t length,
                        uint8_t header[kUpgradeHeaderSize])
{
  header[0] = kUpgradeMarker1;
  header[1] = kUpgradeMarker2;
  header[2] = major;
  header[3] = minor;
  PutBigEndian32(header + 4, length);
  PutBigEndian32(header + 8, ImageChecksum(image, length));
  PutBigEndian32(header + 12, 0);
}

std::string UpgradeImagePath(const std::string &pathText)
{
  return pathText + ".bin";
}

const char *ConvertStatusText(ConvertStatus status)
{
  switch (status) {
    case ConvertStatus::Converted:
      return upgen_status::kConverted;
    case ConvertStatus::NoMemory:
      return upgen_status::kNoMemory;
    case ConvertStatus::NoPath:
      return upgen_status::kNoPath;
    case ConvertStatus::LoadFailed:
      return upgen_status::kLoadFailed;
    case ConvertStatus::CreateFailed:
      return upgen_status::kCreateFailed;
    case ConvertStatus::WriteFailed:
      return upgen_status::kWriteFailed;
  }
  return upgen_status::kWriteFailed;
}

namespace {

// The convert command from the load on; input null: open it as the dialog always has.
ConvertStatus Convert(FileSystem &files, FilePtr input, const std::string &pathText, uint8_t major, uint8_t minor,
                      ConvertDetail *detail, const std::string &givenOutputPath)
{
  const ByteBuffer buffer = ByteBuffer::Allocate(kOutputBufferSize);
  if (!buffer) return ConvertStatus::NoMemory;
  if (pathText.empty()) return ConvertStatus::NoPath;

  uint8_t *const image = buffer.data() + kUpgradeHeaderSize;
  uint32_t length = 0;
  LoadFailure failure;
  const bool loaded = input ? LoadImageFile(*input, pathText, image, length, &failure)
                            : LoadImageFile(files, pathText, image, length, &failure);
  input.reset();
  if (!loaded) {
    if (detail) detail->load = failure;
    return ConvertStatus::LoadFailed;
  }

  BuildUpgradeHeader(major, minor, image, length, buffer.data());
  const std::string outputPath = givenOutputPath.empty() ? UpgradeImagePath(pathText) : givenOutputPath;
  if (detail) {
    detail->outputPath = outputPath;
    detail->header = ReadUpgradeHeader(buffer.data());
  }
  auto failed = [&](ConvertStatus status, FileError why) {
    if (detail) detail->output = std::move(why);
    return status;
  };

  FileError opened;
  FilePtr output = files.Open(outputPath, OpenMode::ReadWriteOverwrite, &opened);
  if (!output) return failed(ConvertStatus::CreateFailed, std::move(opened));
  const size_t total = kUpgradeHeaderSize + length;
  size_t written = 0;
  FileError wrote = output->Write(buffer.data(), total, written);
  if (!wrote.failed() && written != total) wrote.kind = FileErrorKind::ShortWrite;
  // Cut after a short write too: the old file's tail must not follow what was written.
  FileError cut = output->Truncate();
  if (wrote.failed()) return failed(ConvertStatus::WriteFailed, std::move(wrote));
  if (cut.failed()) return failed(ConvertStatus::WriteFailed, std::move(cut));
  return ConvertStatus::Converted;
}

}  // namespace

ConvertStatus ConvertToUpgradeImage(FileSystem &files, const std::string &pathText, uint8_t major, uint8_t minor,
                                    ConvertDetail *detail, const std::string &outputPath)
{
  return Convert(files, nullptr, pathText, major, minor, detail, outputPath);
}

ConvertStatus ConvertToUpgradeImage(FileSystem &files, FilePtr input, const std::string &pathText, uint8_t major,
                                    uint8_t minor, ConvertDetail *detail, const std::string &outputPath)
{
  return Convert(files, std::move(input), pathText, major, minor, detail, outputPath);
}
