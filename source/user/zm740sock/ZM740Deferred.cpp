/* Ends of blocks that must wait for lwIP's input to return. */
#include "ZM740Deferred.h"

#include "lwip/memp.h"

namespace {

struct TcpEnd {
  struct tcp_pcb *pcb;
  bool reset;
};

// One entry per block of each pool: a block waits at most once.
TcpEnd TcpEnds[MEMP_NUM_TCP_PCB];
struct udp_pcb *UdpRemovals[MEMP_NUM_UDP_PCB];
UINT32 UdpDeliveries;  // nesting depth of handlers run from udp_input

// What still arrives for a block waiting for its end is acknowledged and dropped.
err_t DropSegment(void *, struct tcp_pcb *pcb, struct pbuf *p, err_t)
{
  if (p != nullptr) {
    tcp_recved(pcb, p->tot_len);
    pbuf_free(p);
  }
  return ERR_OK;
}

void DropDatagram(void *, struct udp_pcb *, struct pbuf *p, const ip_addr_t *, u16_t)
{
  pbuf_free(p);
}

TcpEnd *FreeTcpEnd()
{
  for (TcpEnd &end : TcpEnds) {
    if (end.pcb == nullptr) return &end;
  }
  return nullptr;
}

struct udp_pcb **FreeUdpRemoval()
{
  for (struct udp_pcb *&removal : UdpRemovals) {
    if (removal == nullptr) return &removal;
  }
  return nullptr;
}

}  // namespace

bool ZM740TcpEndMustWait(const struct tcp_pcb *pcb)
{
  return pcb != nullptr && pcb == tcp_input_pcb;
}

void ZM740EndTcpLater(struct tcp_pcb *pcb, bool reset)
{
  TcpEnd *end = FreeTcpEnd();
  if (end == nullptr) {  // more blocks than the pool holds: only with pools from malloc
    tcp_abandon(pcb, reset ? 1 : 0);
    return;
  }
  tcp_arg(pcb, nullptr);
  tcp_recv(pcb, DropSegment);
  tcp_sent(pcb, nullptr);
  tcp_poll(pcb, nullptr, 0);
  tcp_err(pcb, nullptr);
  end->pcb = pcb;
  end->reset = reset;
}

void ZM740UdpDeliveryBegins(void)
{
  ++UdpDeliveries;
}

void ZM740UdpDeliveryEnds(void)
{
  --UdpDeliveries;
}

void ZM740RemoveUdp(struct udp_pcb *pcb)
{
  struct udp_pcb **removal = UdpDeliveries == 0 ? nullptr : FreeUdpRemoval();
  if (removal == nullptr) {
    udp_remove(pcb);
    return;
  }
  udp_recv(pcb, DropDatagram, nullptr);
  *removal = pcb;
}

void ZM740ForgetDeferredEnd(const void *pcb)
{
  for (TcpEnd &end : TcpEnds) {
    if (end.pcb == pcb) end.pcb = nullptr;
  }
}

void ZM740FinishDeferredEnds(void)
{
  for (TcpEnd &end : TcpEnds) {
    struct tcp_pcb *pcb = end.pcb;
    if (pcb == nullptr) continue;
    end.pcb = nullptr;
    tcp_abandon(pcb, end.reset ? 1 : 0);
  }
  for (struct udp_pcb *&removal : UdpRemovals) {
    if (removal == nullptr) continue;
    udp_remove(removal);
    removal = nullptr;
  }
}
