// Sends junk at a host on an Ethernet segment: random bytes, and frames to
// its address whose ARP and IPv4 headers are cut short or filled at random.
// As fast as the board takes them: a TAP device drops what its reader has not
// taken yet, so the sender backs off whenever the device reports a drop and
// goes on until COUNT frames have been handed over.
// usage: zm740-junk IFNAME COUNT XX:XX:XX:XX:XX:XX
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kHeader = 14;
constexpr std::size_t kMaxFrame = 1514;
constexpr int kBurst = 16;
constexpr useconds_t kBackOffUs = 200;

std::vector<unsigned char> JunkFrame(std::mt19937 &random, const unsigned char target[6])
{
  std::uniform_int_distribution<int> byte(0, 255);
  const int kind = random() % 4;
  const std::size_t length = kind == 0 ? kHeader + random() % (kMaxFrame - kHeader + 1)  // anything at all
                                       : kHeader + random() % 64;  // a short, cut header
  std::vector<unsigned char> frame(length);
  for (auto &b : frame) b = static_cast<unsigned char>(byte(random));
  if (kind == 0) return frame;
  std::memcpy(frame.data(), kind == 3 ? "\xff\xff\xff\xff\xff\xff" : reinterpret_cast<const char *>(target), 6);
  const unsigned short type = kind == 1 ? 0x0800 : 0x0806;
  frame[12] = type >> 8;
  frame[13] = type & 0xFF;
  if (kind == 1 && length > kHeader) frame[kHeader] = 0x45;  // an IPv4 header that claims what it likes
  return frame;
}

// Frames the device could not hand to its reader, so far, or -1. Read from
// the kernel of this network namespace (/sys may show another's devices).
long DroppedAt(const char *device)
{
  struct ifaddrs *all = nullptr;
  if (getifaddrs(&all) != 0) return -1;
  long dropped = -1;
  for (const struct ifaddrs *a = all; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET || a->ifa_data == nullptr) continue;
    if (std::strcmp(a->ifa_name, device) == 0)
      dropped = static_cast<const struct rtnl_link_stats *>(a->ifa_data)->tx_dropped;
  }
  freeifaddrs(all);
  return dropped;
}

}  // namespace

int main(int argc, char **argv)
{
  unsigned mac[6];
  if (argc != 4 ||
      std::sscanf(argv[3], "%x:%x:%x:%x:%x:%x", &mac[0], &mac[1], &mac[2], &mac[3], &mac[4], &mac[5]) != 6) {
    std::fprintf(stderr, "usage: zm740-junk IFNAME COUNT XX:XX:XX:XX:XX:XX\n");
    return 2;
  }
  unsigned char target[6];
  for (int i = 0; i < 6; ++i) target[i] = static_cast<unsigned char>(mac[i]);
  const long count = std::strtol(argv[2], nullptr, 10);
  const int s = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
  if (s < 0) {
    std::perror("socket");
    return 1;
  }
  struct sockaddr_ll to = {};
  to.sll_family = AF_PACKET;
  to.sll_ifindex = static_cast<int>(if_nametoindex(argv[1]));
  to.sll_halen = 6;
  if (to.sll_ifindex == 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::mt19937 random(740);
  const long droppedBefore = DroppedAt(argv[1]);
  if (droppedBefore < 0) {
    std::fprintf(stderr, "zm740-junk: %s: no drop count\n", argv[1]);
    return 1;
  }
  long sent = 0, dropped = 0, refused = 0;
  while (sent - dropped < count) {
    for (int i = 0; i < kBurst && sent - dropped < count; ++i) {
      const std::vector<unsigned char> frame = JunkFrame(random, target);
      std::memcpy(to.sll_addr, frame.data(), 6);
      if (sendto(s, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) > 0) {
        ++sent;
      } else if (++refused > count) {
        std::perror("sendto");
        return 1;
      } else {
        usleep(kBackOffUs);
      }
    }
    const long nowDropped = DroppedAt(argv[1]) - droppedBefore;
    if (nowDropped != dropped) {
      dropped = nowDropped;
      usleep(kBackOffUs);
    }
  }
  std::printf("%ld junk frames handed to the board (%ld more dropped by the device while it was busy)\n",
              sent - dropped, dropped);
  close(s);
  return 0;
}
