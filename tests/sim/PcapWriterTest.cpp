// The capture file, read back as a pcap reader would while the writer is
// still open: the board's captures are looked at while it runs.
#include "PcapWriter.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> FileBytes(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CaptureHeader {
  std::uint32_t magic, snapLength, linkType, sigfigs;
  std::uint16_t versionMajor, versionMinor;
  std::int32_t zone;
};

struct Record {
  std::uint32_t seconds, microseconds, captured, original;
  std::vector<std::uint8_t> bytes;
  std::uint64_t Stamp() const { return std::uint64_t{seconds} * 1000000 + microseconds; }
};

struct Capture {
  bool whole = false;  // the file ends at a record's end
  CaptureHeader header = {};
  std::vector<Record> records;
};

template <typename T>
T At(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The magic number in the host's order says the rest is in it too.
Capture ReadCapture(const std::filesystem::path &path)
{
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  Capture capture;
  if (bytes.size() < 24) return capture;
  capture.header.magic = At<std::uint32_t>(bytes, 0);
  capture.header.versionMajor = At<std::uint16_t>(bytes, 4);
  capture.header.versionMinor = At<std::uint16_t>(bytes, 6);
  capture.header.zone = At<std::int32_t>(bytes, 8);
  capture.header.sigfigs = At<std::uint32_t>(bytes, 12);
  capture.header.snapLength = At<std::uint32_t>(bytes, 16);
  capture.header.linkType = At<std::uint32_t>(bytes, 20);
  std::size_t at = 24;
  while (bytes.size() - at >= 16) {
    Record record;
    record.seconds = At<std::uint32_t>(bytes, at);
    record.microseconds = At<std::uint32_t>(bytes, at + 4);
    record.captured = At<std::uint32_t>(bytes, at + 8);
    record.original = At<std::uint32_t>(bytes, at + 12);
    at += 16;
    if (bytes.size() - at < record.captured) return capture;
    record.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + record.captured));
    at += record.captured;
    capture.records.push_back(std::move(record));
  }
  capture.whole = at == bytes.size();
  return capture;
}

std::uint64_t NowMicroseconds()
{
  struct timeval now;
  gettimeofday(&now, nullptr);
  return std::uint64_t(now.tv_sec) * 1000000 + std::uint64_t(now.tv_usec);
}

std::vector<std::uint8_t> Pattern(std::size_t length, unsigned salt)
{
  std::vector<std::uint8_t> frame(length);
  for (std::size_t i = 0; i < length; ++i) frame[i] = static_cast<std::uint8_t>((i * 7 + salt * 13 + (i >> 8)) & 0xFF);
  return frame;
}

using PcapWriterTest = ScratchDirTest;

TEST_F(PcapWriterTest, HeaderIsInTheFileBeforeAnyFrame)
{
  const auto path = dir_ / "wire.pcap";
  WriteFile(path, std::string(100, 'x'));  // an old capture: replaced, not added to
  sim::PcapWriter writer(path.string());
  ASSERT_EQ(writer.error(), "");
  const Capture capture = ReadCapture(path);
  EXPECT_TRUE(capture.whole);
  EXPECT_EQ(std::filesystem::file_size(path), 24u);
  EXPECT_EQ(capture.header.magic, 0xA1B2C3D4u);  // microsecond stamps
  EXPECT_EQ(capture.header.versionMajor, 2);
  EXPECT_EQ(capture.header.versionMinor, 4);
  EXPECT_EQ(capture.header.zone, 0);
  EXPECT_EQ(capture.header.sigfigs, 0u);
  EXPECT_EQ(capture.header.snapLength, 65535u);
  EXPECT_EQ(capture.header.linkType, 1u);  // Ethernet
  EXPECT_TRUE(capture.records.empty());
}

// Each frame is whole in the file as soon as Write returns, stamped with the
// time of its write, its bytes as given (cut at the snap length).
TEST_F(PcapWriterTest, EachFrameIsReadableRightAfterItsWrite)
{
  const std::size_t lengths[] = {60, 0, 1, 14, 1514, 60, 2048, 65534, 65535, 65536, 70000, 1514};
  const auto path = dir_ / "wire.pcap";
  sim::PcapWriter writer(path.string());
  ASSERT_EQ(writer.error(), "");
  std::uint64_t lastStamp = 0;
  for (std::size_t n = 0; n < std::size(lengths); ++n) {
    const std::size_t length = lengths[n];
    SCOPED_TRACE("frame " + std::to_string(n) + ", " + std::to_string(length) + " bytes");
    const std::vector<std::uint8_t> frame = Pattern(length, static_cast<unsigned>(n));
    const std::uint64_t before = NowMicroseconds();
    writer.Write(frame.data(), frame.size());
    const std::uint64_t after = NowMicroseconds();
    const Capture capture = ReadCapture(path);
    ASSERT_TRUE(capture.whole);
    ASSERT_EQ(capture.records.size(), n + 1);
    const Record &record = capture.records.back();
    const std::size_t kept = length < 65535 ? length : 65535;
    EXPECT_EQ(record.original, length);
    EXPECT_EQ(record.captured, kept);
    EXPECT_TRUE(std::equal(record.bytes.begin(), record.bytes.end(), frame.begin()) && record.bytes.size() == kept);
    EXPECT_LT(record.microseconds, 1000000u);
    EXPECT_GE(record.Stamp(), before);
    EXPECT_LE(record.Stamp(), after);
    EXPECT_GE(record.Stamp(), lastStamp);
    lastStamp = record.Stamp();
  }
}

// The TAP's thread and the MAC's DMA write to one capture: records stay
// whole and in time order whichever thread gets there first.
TEST_F(PcapWriterTest, WritersOnManyThreadsKeepRecordsWholeAndInTimeOrder)
{
  constexpr unsigned kThreads = 4;
  constexpr unsigned kFrames = 3000;
  const auto path = dir_ / "wire.pcap";
  {
    sim::PcapWriter writer(path.string());
    ASSERT_EQ(writer.error(), "");
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
      threads.emplace_back([&writer, t] {
        for (unsigned i = 0; i < kFrames; ++i) {
          std::vector<std::uint8_t> frame = Pattern(60 + (i * 37 + t * 101) % 1455, t * kFrames + i);
          std::memcpy(frame.data(), &t, sizeof t);
          std::memcpy(frame.data() + 4, &i, sizeof i);
          writer.Write(frame.data(), frame.size());
        }
      });
    }
    for (std::thread &thread : threads) thread.join();
  }
  const Capture capture = ReadCapture(path);
  ASSERT_TRUE(capture.whole);
  ASSERT_EQ(capture.records.size(), kThreads * kFrames);
  unsigned next[kThreads] = {};
  std::size_t outOfOrder = 0;
  for (std::size_t n = 0; n < capture.records.size(); ++n) {
    const Record &record = capture.records[n];
    unsigned t, i;
    std::memcpy(&t, record.bytes.data(), sizeof t);
    std::memcpy(&i, record.bytes.data() + 4, sizeof i);
    ASSERT_LT(t, kThreads) << "record " << n;
    ASSERT_EQ(i, next[t]) << "record " << n << ": thread " << t << "'s frames out of order";
    ++next[t];
    std::vector<std::uint8_t> expected = Pattern(60 + (i * 37 + t * 101) % 1455, t * kFrames + i);
    std::memcpy(expected.data(), &t, sizeof t);
    std::memcpy(expected.data() + 4, &i, sizeof i);
    ASSERT_EQ(record.bytes, expected) << "record " << n;
    ASSERT_EQ(record.original, expected.size());
    if (n > 0 && record.Stamp() < capture.records[n - 1].Stamp()) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0u) << "records stamped earlier than the one before them";
}

// A capture that cannot be written is refused at the start, saying why;
// the writer then writes nothing and does no harm.
TEST_F(PcapWriterTest, UnwritablePathIsReported)
{
  const struct {
    std::filesystem::path path;
    int error;
  } cases[] = {
      {dir_ / "absent" / "wire.pcap", ENOENT}, {dir_, EISDIR}, {"/dev/full", ENOSPC},  // opens, but takes no byte
  };
  for (const auto &c : cases) {
    sim::PcapWriter writer(c.path.string());
    EXPECT_EQ(writer.error(), c.path.string() + ": " + std::strerror(c.error));
    const std::uint8_t frame[60] = {};
    writer.Write(frame, sizeof frame);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent"));
}

}  // namespace
