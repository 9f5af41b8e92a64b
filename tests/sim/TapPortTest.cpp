// The TAP port's pacing: frames reach the MAC no faster than a 100 Mbit/s
// wire carries them, and a full receive FIFO loses frames rather than holding
// the wire back. The bursts run in a child process in a network namespace of
// its own, where Linux writes frames into a real TAP device; the capture the
// port writes as each frame reaches the MAC tells when it did.
#include "MacModel.h"
#include "PcapWriter.h"
#include "RegisterLog.h"
#include "TapPort.h"
#include "WireFaults.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> FileBytes(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Clock = sim::WireFaults::Clock;
using std::chrono::nanoseconds;

constexpr char kTapName[] = "zpace0";
constexpr std::uint16_t kEtherType = 0x88B5;  // local experimental: no stack answers it
constexpr char kMarker[4] = {'Z', 'P', 'C', 'E'};

// At 100 Mbit/s a byte takes 80 ns; a frame also takes its preamble and
// start delimiter (8), check sequence (4) and the gap after it (12), and is
// padded to 60 bytes before its check sequence.
nanoseconds WireTime(std::size_t length)
{
  return nanoseconds(80) * static_cast<long>((length < 60 ? 60 : length) + 8 + 4 + 12);
}

std::vector<std::uint8_t> Frame(std::size_t length, std::uint32_t sequence)
{
  std::vector<std::uint8_t> frame(length);
  const std::uint8_t header[14] = {
      0x02, 0x00, 0x5A, 0x4D, 0x07, 0x40, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, kEtherType >> 8, kEtherType & 0xFF};
  std::memcpy(frame.data(), header, sizeof header);
  std::memcpy(frame.data() + 14, kMarker, sizeof kMarker);
  std::memcpy(frame.data() + 18, &sequence, sizeof sequence);
  for (std::size_t i = 22; i < length; ++i) frame[i] = static_cast<std::uint8_t>(i * 3 + sequence);
  return frame;
}

bool Ours(const std::vector<std::uint8_t> &frame, std::uint32_t &sequence)
{
  if (frame.size() < 22 || std::memcmp(frame.data() + 14, kMarker, sizeof kMarker) != 0) return false;
  std::memcpy(&sequence, frame.data() + 18, sizeof sequence);
  return true;
}

bool WriteText(const char *path, const std::string &text)
{
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// As `unshare -n`, or `unshare -r -n` without the privilege for the first.
bool EnterOwnNetworkNamespace(std::string &why)
{
  if (unshare(CLONE_NEWNET) == 0) return true;
  const int plain = errno;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    why = std::string("no network namespace of its own: ") + std::strerror(plain) +
          ", nor with a user namespace: " + std::strerror(errno);
    return false;
  }
  if (!WriteText("/proc/self/setgroups", "deny") ||
      !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    why = std::string("cannot map this user into its user namespace: ") + std::strerror(errno);
    return false;
  }
  return true;
}

struct Burst {
  std::vector<std::vector<std::uint8_t>> frames;
  sim::WireSettings wire;
  std::size_t arrivals;  // frames expected at the MAC: the wait ends there
};

// The child's side: "ran ARRIVED LOST WAITING BYTES" and, once the port has
// stopped, "stopped"; else "unavailable WHY" or "problem WHY". Lines to `out`.
std::string RunInOwnNamespace(const std::string &capturePath, const Burst &burst, int out)
{
  std::string why;
  if (!EnterOwnNetworkNamespace(why)) return "unavailable " + why;
  // Linux's own IPv6 solicitations would reach the MAC among the burst.
  WriteText("/proc/sys/net/ipv6/conf/default/disable_ipv6", "1");
  sim::RegisterLog log;
  sim::MacModel mac(log);
  sim::PcapWriter capture(capturePath);
  if (!capture.error().empty()) return "problem " + capture.error();
  {
    sim::TapPort port(mac, kTapName, burst.wire, &capture);
    if (!port.error().empty()) return "unavailable a TAP device: " + port.error();
    const int sock = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (sock < 0) return std::string("problem a packet socket: ") + std::strerror(errno);
    struct ifreq request = {};
    std::strcpy(request.ifr_name, kTapName);
    if (ioctl(sock, SIOCGIFFLAGS, &request) != 0) return std::string("problem SIOCGIFFLAGS: ") + std::strerror(errno);
    request.ifr_flags |= IFF_UP | IFF_NOARP;
    if (ioctl(sock, SIOCSIFFLAGS, &request) != 0) return std::string("problem SIOCSIFFLAGS: ") + std::strerror(errno);
    if (ioctl(sock, SIOCGIFINDEX, &request) != 0) return std::string("problem SIOCGIFINDEX: ") + std::strerror(errno);
    struct sockaddr_ll to = {};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = request.ifr_ifindex;
    to.sll_halen = 6;
    std::memcpy(to.sll_addr, burst.frames.front().data(), 6);
    // As fast as Linux takes them: far faster than the wire.
    for (const std::vector<std::uint8_t> &frame : burst.frames) {
      if (sendto(sock, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) !=
          static_cast<ssize_t>(frame.size()))
        return std::string("problem sendto: ") + std::strerror(errno);
    }
    close(sock);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (mac.FramesArrived() < burst.arrivals && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Room for frames beyond those expected to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Told before the port stops: a port stuck on a frame would not.
    std::ostringstream ran;
    ran << "ran " << mac.FramesArrived() << ' ' << mac.FramesLost() << ' ' << mac.FramesWaiting() << ' '
        << mac.BytesWaiting() << '\n';
    [[maybe_unused]] ssize_t n = write(out, ran.str().data(), ran.str().size());
  }
  return "stopped";
}

struct BurstResult {
  std::string unavailable;  // why the burst cannot run here
  std::string problem;  // what went wrong running it
  std::uint32_t arrived = 0, lost = 0;
  std::size_t waiting = 0, bytesWaiting = 0;
  bool stopped = false;  // the port stopped when asked
};

BurstResult RunBurst(const std::string &capturePath, const Burst &burst)
{
  BurstResult result;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.problem = "pipe";
    return result;
  }
  const pid_t child = fork();
  if (child < 0) {
    result.problem = "fork";
    return result;
  }
  if (child == 0) {
    close(report[0]);
    const std::string text = RunInOwnNamespace(capturePath, burst, report[1]) + "\n";
    [[maybe_unused]] ssize_t n = write(report[1], text.data(), text.size());
    _exit(0);
  }
  close(report[1]);
  std::string text;
  // The burst waits at most 5 s for its frames.
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    struct pollfd wait = {report[0], POLLIN, 0};
    if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) == 0) {
      kill(child, SIGKILL);
      break;
    }
    char chunk[256];
    const ssize_t n = read(report[0], chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::istringstream lines(text);
  bool ran = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, rest;
    words >> kind;
    std::getline(words >> std::ws, rest);
    if (kind == "unavailable") {
      result.unavailable = rest;
    } else if (kind == "ran") {
      ran = true;
      std::istringstream(rest) >> result.arrived >> result.lost >> result.waiting >> result.bytesWaiting;
    } else if (kind == "stopped") {
      result.stopped = true;
    } else {
      result.problem = line;
    }
  }
  if (!ran && result.unavailable.empty() && result.problem.empty())
    result.problem = "the burst's process ended or hung without a word";
  return result;
}

bool UnderCi()
{
  const char *ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Where no TAP device can be made: a skip that says why, but a failure under
// CI, where a skip would read as a pass.
#define RUN_BURST_OR_SKIP(result, path, burst)                               \
  const BurstResult result = RunBurst(path, burst);                          \
  if (!result.unavailable.empty()) {                                         \
    if (UnderCi()) FAIL() << "under CI, cannot run: " << result.unavailable; \
    std::fprintf(stderr, "SKIP: %s\n", result.unavailable.c_str());          \
    GTEST_SKIP() << result.unavailable;                                      \
  }                                                                          \
  ASSERT_EQ(result.problem, "");                                             \
  EXPECT_TRUE(result.stopped) << "the port did not stop within 15 s"

struct Arrival {
  std::uint64_t stamp = 0;  // microseconds, as the capture has it
  std::uint32_t sequence = ~0u;
  std::vector<std::uint8_t> bytes;
};

// The capture's records, each of them a frame of ours.
std::vector<Arrival> ReadArrivals(const std::filesystem::path &path)
{
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  std::vector<Arrival> arrivals;
  std::size_t at = 24;
  while (bytes.size() >= at + 16) {
    std::uint32_t header[4];
    std::memcpy(header, bytes.data() + at, sizeof header);
    at += 16;
    if (bytes.size() < at + header[2]) break;
    Arrival arrival;
    arrival.stamp = std::uint64_t{header[0]} * 1000000 + header[1];
    arrival.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + header[2]));
    at += header[2];
    EXPECT_TRUE(Ours(arrival.bytes, arrival.sequence)) << "a frame not of the burst reached the MAC";
    arrivals.push_back(std::move(arrival));
  }
  EXPECT_EQ(at, bytes.size()) << "the capture ends inside a record";
  return arrivals;
}

using TapPortTest = ScratchDirTest;

TEST(TapPortPacing, ArrivalIsTheFramesWireTimeAfterTheWireIsFree)
{
  const Clock::time_point now = Clock::now();
  const struct {
    const char *what;
    Clock::time_point wireFree;
    std::size_t length;
    nanoseconds after;  // the arrival, after `now`
  } cases[] = {
      {"full frame, idle wire", Clock::time_point(), 1514, nanoseconds(123040)},
      {"largest frame", now - std::chrono::seconds(1), 2048, nanoseconds(165760)},
      {"shortest frame", now, 60, nanoseconds(6720)},
      {"runt, padded", now, 42, nanoseconds(6720)},
      {"empty, padded", now, 0, nanoseconds(6720)},
      {"one byte past the shortest", now, 61, nanoseconds(6800)},
      // Behind a frame still on the wire: this one starts when it ends.
      {"busy wire", now + std::chrono::microseconds(50), 1514, nanoseconds(50000 + 123040)},
      {"busy wire, short frame", now + std::chrono::milliseconds(3), 60, nanoseconds(3000000 + 6720)},
      // A late wake-up is not made up by a burst: the wire was idle meanwhile.
      {"wire free long ago", now - std::chrono::milliseconds(1), 1514, nanoseconds(123040)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(
        std::chrono::duration_cast<nanoseconds>(sim::TapPort::ArrivalAtMac(c.wireFree, now, c.length) - now).count(),
        c.after.count())
        << c.what;

  // Back to back, each frame after the one before.
  Clock::time_point wireFree;
  for (int i = 0; i < 100; ++i) wireFree = sim::TapPort::ArrivalAtMac(wireFree, now, i % 2 ? 1514 : 60);
  EXPECT_EQ(std::chrono::duration_cast<nanoseconds>(wireFree - now).count(), (123040 + 6720) * 50);
}

TEST(TapPortPacing, RefusesANameTheKernelWouldCutShort)
{
  sim::RegisterLog log;
  sim::MacModel mac(log);
  sim::TapPort port(mac, "abcdefghijklmnop");
  EXPECT_EQ(port.error(), "abcdefghijklmnop: longer than an interface name may be");
}

// Frames written into the TAP at once reach the MAC a wire's frame time apart.
TEST_F(TapPortTest, BurstReachesTheMacAtTheWiresPace)
{
  Burst burst;
  for (std::uint32_t i = 0; i < 120; ++i) burst.frames.push_back(Frame(i % 4 == 3 ? 42 : i % 4 == 2 ? 600 : 1514, i));
  burst.arrivals = burst.frames.size();
  const auto path = dir_ / "paced.pcap";
  RUN_BURST_OR_SKIP(result, path.string(), burst);
  EXPECT_EQ(result.arrived, burst.frames.size());
  const std::vector<Arrival> arrivals = ReadArrivals(path);
  ASSERT_EQ(arrivals.size(), burst.frames.size());
  std::vector<long> fullFrameGaps;
  for (std::size_t k = 0; k < arrivals.size(); ++k) {
    ASSERT_EQ(arrivals[k].sequence, k) << "frames reordered on a clean wire";
    ASSERT_EQ(arrivals[k].bytes, burst.frames[k]) << "frame " << k << " changed on the way";
    if (k == 0) continue;
    // Each stamp is cut to the microsecond: a gap may read up to 1 us short.
    const long gapNs = static_cast<long>(arrivals[k].stamp - arrivals[k - 1].stamp) * 1000;
    const long wireNs = static_cast<long>(WireTime(burst.frames[k].size()).count());
    EXPECT_GT(gapNs + 1000, wireNs) << "frame " << k << " (" << burst.frames[k].size() << " bytes) came "
                                    << gapNs / 1000 << " us after the one before";
    if (burst.frames[k].size() == 1514) fullFrameGaps.push_back(gapNs);
  }
  // Nor much slower than the wire (10 Mbit/s would be ten times its time):
  // most full frames come within 2.5 times it, late wake-ups and all.
  std::nth_element(fullFrameGaps.begin(), fullFrameGaps.begin() + fullFrameGaps.size() / 2, fullFrameGaps.end());
  EXPECT_LT(fullFrameGaps[fullFrameGaps.size() / 2], WireTime(1514).count() * 5 / 2);
}

// Nobody empties the MAC's FIFO (4096 bytes): two full frames fit, and the
// rest of the burst still crosses the wire at its pace and is lost at the
// FIFO, counted, rather than waiting for room.
TEST_F(TapPortTest, FullFifoLosesFramesRatherThanHoldingThemBack)
{
  Burst burst;
  for (std::uint32_t i = 0; i < 40; ++i) burst.frames.push_back(Frame(1514, i));
  burst.arrivals = burst.frames.size();
  const auto path = dir_ / "full.pcap";
  RUN_BURST_OR_SKIP(result, path.string(), burst);
  EXPECT_EQ(result.arrived, 40u);
  EXPECT_EQ(result.lost, 38u);
  EXPECT_EQ(result.waiting, 2u);
  EXPECT_EQ(result.bytesWaiting, 2u * 1514);
  const std::vector<Arrival> arrivals = ReadArrivals(path);
  ASSERT_EQ(arrivals.size(), 40u);
  for (std::size_t k = 1; k < arrivals.size(); ++k) {
    EXPECT_EQ(arrivals[k].sequence, k);
    EXPECT_GT(static_cast<long>(arrivals[k].stamp - arrivals[k - 1].stamp) * 1000 + 1000, WireTime(1514).count())
        << "frame " << k;
  }
}

// The frames a lossy wire lets through to the MAC are those its seed picks
// for the direction toward the MAC (the port's direction 0), in order.
TEST_F(TapPortTest, LossyWireKeepsTheFramesItsSeedKeeps)
{
  Burst burst;
  burst.wire.lossPercent = 30;
  burst.wire.seed = 11;
  for (std::uint32_t i = 0; i < 100; ++i) burst.frames.push_back(Frame(60, i));
  std::vector<std::uint32_t> kept;
  sim::WireFaults faults(burst.wire, 0);
  for (std::uint32_t i = 0; i < burst.frames.size(); ++i) {
    if (faults.Lost()) continue;
    faults.Due(Clock::now());
    kept.push_back(i);
  }
  ASSERT_GT(kept.size(), 50u);
  ASSERT_LT(kept.size(), 90u);
  burst.arrivals = kept.size();
  const auto path = dir_ / "lossy.pcap";
  RUN_BURST_OR_SKIP(result, path.string(), burst);
  EXPECT_EQ(result.arrived, kept.size());
  std::vector<std::uint32_t> arrived;
  for (const Arrival &arrival : ReadArrivals(path)) arrived.push_back(arrival.sequence);
  EXPECT_EQ(arrived, kept);
}

}  // namespace
