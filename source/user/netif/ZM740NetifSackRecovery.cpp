/* Loss recovery from the peer's selective acknowledgements. lwIP 2.1.3 offers
 * SACK but reads no SACK block, and counts a duplicate acknowledgement only
 * when it carries no data: on an echo every acknowledgement carries data, so
 * a lost segment of ours waited for the retransmission timer. A segment is
 * taken as lost once the peer has selectively acknowledged three segments
 * sent after it, or every one but it of a shorter flight (RFC 6675's loss
 * rule with RFC 5827's early retransmit); lwIP's fast retransmit then sends
 * it again and halves the congestion window. */
#include "ZM740Netif.h"

#include "lwip/priv/tcp_priv.h"
#include "lwip/prot/tcp.h"

namespace {

constexpr u8_t kOptionEnd = 0;
constexpr u8_t kOptionNop = 1;
constexpr u8_t kOptionSack = 5;
constexpr u16_t kSackBlockBytes = 8;
constexpr u32_t kDupThresh = 3;
// Four blocks fill the 40 option bytes; more would be a malformed option.
constexpr u32_t kMostBlocks = 4;

struct SackBlock {
  u32_t left;
  u32_t right;
};

// A segment's options: the first part follows the header, the rest may lie
// in the next buffer of the chain.
struct Options {
  const u8_t *first;
  u16_t firstLength;
  const u8_t *rest;
  u16_t length;

  u8_t At(u16_t offset) const { return offset < firstLength ? first[offset] : rest[offset - firstLength]; }
  u32_t WordAt(u16_t offset) const
  {
    return u32_t(At(offset)) << 24 | u32_t(At(offset + 1)) << 16 | u32_t(At(offset + 2)) << 8 | At(offset + 3);
  }
};

// The SACK blocks of the options, at most kMostBlocks; none when an option's
// length runs past the options.
u32_t ReadSackBlocks(const Options &options, SackBlock *blocks)
{
  u16_t at = 0;
  while (at < options.length) {
    const u8_t kind = options.At(at);
    if (kind == kOptionEnd) break;
    if (kind == kOptionNop) {
      ++at;
      continue;
    }
    if (at + 1 >= options.length) return 0;
    const u8_t length = options.At(at + 1);
    if (length < 2 || at + length > options.length) return 0;
    if (kind == kOptionSack && (length - 2) % kSackBlockBytes == 0) {
      u32_t count = 0;
      for (u16_t block = at + 2; block < at + length && count < kMostBlocks; block += kSackBlockBytes) {
        blocks[count++] = {options.WordAt(block), options.WordAt(block + 4)};
      }
      return count;
    }
    at = u16_t(at + length);
  }
  return 0;
}

bool Covered(const struct tcp_seg *seg, const SackBlock *blocks, u32_t count)
{
  const u32_t start = lwip_ntohl(seg->tcphdr->seqno);
  const u32_t end = start + TCP_TCPLEN(seg);
  for (u32_t i = 0; i < count; ++i) {
    if (TCP_SEQ_LEQ(blocks[i].left, start) && TCP_SEQ_GEQ(blocks[i].right, end)) return true;
  }
  return false;
}

// Whether the first unacknowledged segment counts as lost: enough of those
// sent after it have reached the peer.
bool HeadLost(const struct tcp_pcb *pcb, const SackBlock *blocks, u32_t count)
{
  u32_t after = 0;
  u32_t delivered = 0;
  for (const struct tcp_seg *seg = pcb->unacked->next; seg != nullptr; seg = seg->next) {
    ++after;
    if (Covered(seg, blocks, count)) ++delivered;
  }
  const u32_t needed = after < kDupThresh ? after : kDupThresh;
  return needed != 0 && delivered >= needed;
}

}  // namespace

extern "C" void ZM740NetifSackArrives(struct tcp_pcb *pcb, const struct tcp_hdr *hdr, u16_t optlen, u16_t opt1len,
                                      const u8_t *opt2)
{
  // Only an acknowledgement that moves nothing points at a hole at lastack;
  // once the head was sent again (here or by the timer) lwIP's timer takes
  // over, until new data is acknowledged.
  if (pcb->unacked == nullptr || pcb->nrtx != 0 || (TCPH_FLAGS(hdr) & TCP_ACK) == 0 || hdr->ackno != pcb->lastack)
    return;
  if (lwip_ntohl(pcb->unacked->tcphdr->seqno) != pcb->lastack) return;
  const Options options = {reinterpret_cast<const u8_t *>(hdr) + TCP_HLEN, opt1len, opt2, optlen};
  SackBlock blocks[kMostBlocks];
  const u32_t count = ReadSackBlocks(options, blocks);
  if (count != 0 && HeadLost(pcb, blocks, count)) tcp_rexmit_fast(pcb);
}
