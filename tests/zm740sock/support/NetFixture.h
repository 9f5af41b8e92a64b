// The socket library with real lwIP behind a double of the MAC whose wire
// ends in a second lwIP interface, the peer, inside the same stack.
#pragma once

#include "LibraryFixture.h"
#include "ZM740Netif.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

using Frame = std::vector<std::uint8_t>;

struct Wire {
  std::deque<Frame> toDevice;  // frames the device's MAC holds, not yet collected
  std::deque<Frame> toPeer;  // frames the device sent, not yet delivered
  std::vector<Frame> sentByDevice;  // every frame the device sent
  std::uint32_t phyReport = 0;  // status the next MAC interrupt reports, 0 for none
};

// A table case's name as a test name: the letters and digits of its `name`.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case> &info)
{
  std::string name;
  for (const char *c = info.param.name; *c != 0; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

Wire &TheWire();
struct netif &PeerNetif();

// What lwIP has handed out of the pools a socket uses.
struct PoolUse {
  std::uint32_t tcpPcbs, listenPcbs, udpPcbs, rawPcbs, segments, pbufs, poolPbufs, heapBytes;
  bool operator==(const PoolUse &other) const;
};
PoolUse PoolsInUse();
std::ostream &operator<<(std::ostream &out, const PoolUse &use);

// The open slots and every TCP and UDP block lwIP holds, one a line, each
// with its side (device or peer), ports and state.
std::string BlocksLeft();

// The peer's end of a connection its server accepted.
struct PeerConnection {
  struct tcp_pcb *pcb = nullptr;  // null once it has ended
  std::vector<std::uint8_t> got;  // every byte that arrived
  bool reads = true;  // reopens its window as data arrives
  bool reset = false;  // ended by a reset or an error
};

class NetFixture : public LibraryFixture {
 protected:
  // Checks that every pool is back where the test began, as the test left
  // it: a connection, listener, block or buffer still held fails the test.
  // Only then is the rest ended, so that the next test starts clean.
  void TearDown() override;
  // For a test that leaves sockets open on purpose: closes each through the
  // library with a reset, delivers what that sends, then ends the peer's
  // blocks. Whatever the library still holds after its own close stays counted.
  void EndEverything();
  // Ends the peer's own blocks (listeners, connections, TIME-WAIT, UDP),
  // silently: the device hears nothing of it.
  static void EndPeer();

  void Start(std::uint32_t config, std::uint32_t cfgFlags = 0) override;
  // Runs the main task and the peer until no frame is in flight.
  void Pump();
  // Lets `ms` pass on the library's clock, pumping as lwIP's timers fire.
  void Elapse(std::uint32_t ms);

  std::uint8_t Create(ZM740SocketRecord tmpl);

  // The peer's TCP server on kPeerIp:port; Accepted() is its newest
  // connection. Its connections close as soon as the device's end arrives
  // when `closesAfterTheDevice`, else only when a test says so.
  void PeerListen(std::uint16_t port, bool closesAfterTheDevice = false);
  struct tcp_pcb *Accepted() const;
  // The peer server's connection `n` in the order accepted (a blank one if
  // there is none).
  static PeerConnection &PeerEnd(std::size_t n = 0);
  // The peer resets each of its live connections and stops listening.
  static void PeerResetsAll();
  // What the client side of the library will do: connect slot `index` to the peer.
  void ConnectToPeer(std::uint8_t index, std::uint16_t port);
  // TCP segments the device sent since `from` (an index into sentByDevice).
  std::size_t TcpSegmentsSentSince(std::size_t from) const;
  // Checks every open TCP connection of the library: the window never lies
  // inside what was announced (lwIP would queue past it), the ring never overfills.
  static void CheckReceiveWindows();

 private:
  PoolUse poolsAtStart_{};
  bool poolsNoted_ = false;
};
