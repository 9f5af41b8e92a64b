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
  // A file that cannot take even this (a full disk, /dev/full) would capture nothing.
  if (std::fwrite(&header, sizeof header, 1, file_) != 1 || std::fflush(file_) != 0) {
    error_ = path + ": " + std::strerror(errno);
    std::fclose(file_);
    file_ = nullptr;
  }
}

PcapWriter::~PcapWriter()
{
  if (file_ != nullptr) std::fclose(file_);
}

void PcapWriter::Write(const std::uint8_t *frame, std::size_t length)
{
  if (file_ == nullptr) return;
  const std::uint32_t captured = static_cast<std::uint32_t>(length < kSnapLength ? length : kSnapLength);
  // Stamped under the lock, so that the records are in time order whichever
  // thread writes them, and never before the last one, should the clock step back.
  std::lock_guard<std::mutex> lock(mutex_);
  struct timeval now;
  gettimeofday(&now, nullptr);
  std::uint64_t stamp = static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_usec);
  if (stamp < lastStamp_) stamp = lastStamp_;
  lastStamp_ = stamp;
  const RecordHeader record = {static_cast<std::uint32_t>(stamp / 1000000), static_cast<std::uint32_t>(stamp % 1000000),
                               captured, static_cast<std::uint32_t>(length)};
  std::fwrite(&record, sizeof record, 1, file_);
  std::fwrite(frame, 1, captured, file_);
  std::fflush(file_);
}

}  // namespace sim
