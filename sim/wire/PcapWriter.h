// Frames as a classic pcap file (LINKTYPE_ETHERNET, microsecond stamps),
// each flushed as it is written so that a reader sees it while the board runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace sim {

class PcapWriter {
 public:
  explicit PcapWriter(const std::string &path);
  ~PcapWriter();
  PcapWriter(const PcapWriter &) = delete;
  PcapWriter &operator=(const PcapWriter &) = delete;

  // Empty when the file is open and took its header; else why not.
  const std::string &error() const { return error_; }
  // Any thread.
  void Write(const std::uint8_t *frame, std::size_t length);

 private:
  std::FILE *file_ = nullptr;
  std::string error_;
  std::mutex mutex_;
  std::uint64_t lastStamp_ = 0;  // microseconds of the last record
};

}  // namespace sim
