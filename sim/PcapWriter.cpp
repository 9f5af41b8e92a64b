/*
 * Opens the file and writes its header at construction, then appends one header and frame per
 * call. After a failed open, error_ holds the reason and writes do nothing.
 */
#include "PcapWriter.h"

#include <cerrno>
#include <cstring>
#include <sys/time.h>

namespace sim {

namespace {

constexpr std::uint32_t kMagicMicroseconds = 0xA1B2C3D4;
constexpr std::uint16_t kVersionMajor = 2;
constexpr std::uint16_t kVersionMinor = 4;
constexpr std::uint32_t kSnapLength = 65535;
constexpr std::uint32_t kLinkTypeEthernet = 1;

// Written in the host's byte order, which the magic number tells the reader.
struct FileHeader {
  std::uint32_t magic;
  std::uint16_t versionMajor;
  std::uint16_t versionMinor;
  std::int32_t zone;
  std::uint32_t sigfigs;
  std::uint32_t snapLength;
  std::uint32_t linkType;
};

struct RecordHeader {
  std::uint32_t seconds;
  std::uint32_t microseconds;
  std::uint32_t captured;
  std::uint32_t original;
};

// The structs go to disk as raw memory, so padding would shift the fields for a reader.
static_assert(sizeof(FileHeader) == 24 && sizeof(RecordHeader) == 16, "pcap header sizes");

}  // namespace

PcapWriter::PcapWriter(const std::string &path)
{
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error_ = path + ": " + std::strerror(errno);
    return;
  }
  const FileHeader header = {kMagicMicroseconds, kVersionMajor, kVersionMinor, 0, 0, kSnapLength, kLinkTypeEthernet};
  std::fwrite(&header, sizeof header, 1, file_);
  std::fflush(file_);
}

PcapWriter::~PcapWriter()
{
  if (file_ != nullptr) std::fclose(file_);
}

void PcapWriter::Write(const std::uint8_t *frame, std::size_t length)
{
  if (file_ == nullptr) return;
  struct timeval now;
  gettimeofday(&now, nullptr);
  // Stored bytes are capped while the record keeps the real length: a 70000-byte frame is saved as
  // captured 65535, original 70000.
  const std::uint32_t captured = static_cast<std::uint32_t>(length < kSnapLength ? length : kSnapLength);
  const RecordHeader record = {static_cast<std::uint32_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_usec), captured,
                               static_cast<std::uint32_t>(length)};
  // Keeps a record header and its frame bytes together when several threads write.
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(&record, sizeof record, 1, file_);
  std::fwrite(frame, 1, captured, file_);
  std::fflush(file_);
}

}  // namespace sim
