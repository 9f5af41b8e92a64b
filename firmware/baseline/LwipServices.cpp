/* Echo, discard and source on lwIP's raw API, as an application without the
 * socket library would write them: copying writes, tcp_recved as data is
 * consumed, the next write from the sent callback. */
#include "LwipServices.h"

#include "Pattern.h"
#include "SamplePlan.h"
#include "ZM740Netif.h"
#include "zm740sock/zm740sock.h"

#include "lwip/tcp.h"
#include "lwip/udp.h"

#include <stdio.h>

namespace {

constexpr UINT32 kRxBufferBytes = 1536;
constexpr UINT32 kConfigRxQueueShift = 5;
constexpr UINT32 kConfigTxQueueShift = 9;
constexpr UINT32 kConfigPingBit = 1u << 13;

enum class Role : UINT8 { Echo, Discard, Source };

struct RawConnection {
  struct tcp_pcb *pcb; /* null: the record is free */
  Role role;
  bool peerEnded;
  struct pbuf *pending; /* echo: received, not yet written back */
  UINT32 stream; /* source: offset of the next byte */
};

/* One record per lwIP TCP block: no connection lwIP can hold is refused here. */
RawConnection Connections[MEMP_NUM_TCP_PCB];
const Role kListenerRoles[] = {Role::Echo, Role::Discard, Role::Source};
SampleSettings Settings;

RawConnection *Of(void *arg)
{
  return static_cast<RawConnection *>(arg);
}

void Forget(RawConnection *c)
{
  if (c->pending != nullptr) pbuf_free(c->pending);
  *c = RawConnection();
}

void Detach(struct tcp_pcb *pcb)
{
  tcp_arg(pcb, nullptr);
  tcp_recv(pcb, nullptr);
  tcp_sent(pcb, nullptr);
  tcp_err(pcb, nullptr);
}

/* Our side ends once the peer's has and nothing is left to write. */
err_t Close(RawConnection *c)
{
  struct tcp_pcb *pcb = c->pcb;
  Detach(pcb);
  Forget(c);
  if (tcp_close(pcb) == ERR_OK) return ERR_OK;
  tcp_abort(pcb);
  return ERR_ABRT;
}

err_t EchoFlush(RawConnection *c)
{
  struct tcp_pcb *pcb = c->pcb;
  while (c->pending != nullptr && tcp_sndbuf(pcb) != 0) {
    const u16_t room = tcp_sndbuf(pcb);
    const u16_t length = c->pending->len < room ? c->pending->len : room;
    if (length != 0 && tcp_write(pcb, c->pending->payload, length, TCP_WRITE_FLAG_COPY) != ERR_OK) break;
    c->pending = pbuf_free_header(c->pending, length);
    tcp_recved(pcb, length);
  }
  tcp_output(pcb);
  return c->peerEnded && c->pending == nullptr ? Close(c) : err_t(ERR_OK);
}

/* What cannot be written back at once waits in a copy in lwIP's heap: held
 * frames of the pbuf pool would leave none for the acknowledgements that free
 * the send buffers, and parallel echoes would stop for good. */
err_t EchoReceived(RawConnection *c, struct pbuf *p)
{
  struct tcp_pcb *pcb = c->pcb;
  const bool whole = c->pending == nullptr && p->next == nullptr && tcp_sndbuf(pcb) >= p->len;
  if (whole && tcp_write(pcb, p->payload, p->len, TCP_WRITE_FLAG_COPY) == ERR_OK) {
    tcp_recved(pcb, p->len);
    pbuf_free(p);
    tcp_output(pcb);
    return ERR_OK;
  }
  struct pbuf *copy = pbuf_clone(PBUF_RAW, PBUF_RAM, p);
  if (copy == nullptr) return ERR_MEM;  // lwIP offers it again later
  pbuf_free(p);
  if (c->pending == nullptr) {
    c->pending = copy;
  } else {
    pbuf_cat(c->pending, copy);
  }
  return EchoFlush(c);
}

err_t SourceFill(RawConnection *c)
{
  struct tcp_pcb *pcb = c->pcb;
  while (tcp_sndbuf(pcb) != 0) {
    const UINT32 available = kPatternBytes - c->stream % kPatternPeriod;
    const u16_t length = static_cast<u16_t>(available < tcp_sndbuf(pcb) ? available : tcp_sndbuf(pcb));
    if (tcp_write(pcb, PatternAt(c->stream), length, TCP_WRITE_FLAG_COPY) != ERR_OK) break;
    c->stream += length;
  }
  tcp_output(pcb);
  return ERR_OK;
}

err_t Received(void *arg, struct tcp_pcb *pcb, struct pbuf *p, err_t err)
{
  RawConnection *c = Of(arg);
  if (c == nullptr || err != ERR_OK) {
    if (p != nullptr) pbuf_free(p);
    return ERR_OK;
  }
  if (p == nullptr) {
    c->peerEnded = true;
    return c->role == Role::Echo ? EchoFlush(c) : Close(c);
  }
  if (c->role != Role::Echo) {
    tcp_recved(pcb, p->tot_len);
    pbuf_free(p);
    return ERR_OK;
  }
  return EchoReceived(c, p);
}

err_t Sent(void *arg, struct tcp_pcb *, u16_t)
{
  RawConnection *c = Of(arg);
  if (c == nullptr) return ERR_OK;
  return c->role == Role::Echo ? EchoFlush(c) : SourceFill(c);
}

void Failed(void *arg, err_t)
{
  // lwIP has freed the block already.
  if (arg != nullptr) Forget(Of(arg));
}

err_t Accepted(void *arg, struct tcp_pcb *pcb, err_t err)
{
  if (pcb == nullptr || err != ERR_OK) return ERR_VAL;
  RawConnection *c = nullptr;
  for (RawConnection &free : Connections) {
    if (free.pcb == nullptr) {
      c = &free;
      break;
    }
  }
  if (c == nullptr) return ERR_MEM;  // lwIP resets the connection
  c->pcb = pcb;
  c->role = *static_cast<const Role *>(arg);
  tcp_arg(pcb, c);
  tcp_recv(pcb, Received);
  tcp_err(pcb, Failed);
  if (c->role != Role::Discard) tcp_sent(pcb, Sent);
  if (Settings.KeepAlive) {
    ip_set_option(pcb, SOF_KEEPALIVE);
    pcb->keep_idle = Settings.KeepIdleMs;
    pcb->keep_intvl = Settings.KeepIntervalMs;
    pcb->keep_cnt = Settings.KeepCount;
  }
  return c->role == Role::Source ? SourceFill(c) : err_t(ERR_OK);
}

void UdpEcho(void *, struct udp_pcb *pcb, struct pbuf *p, const ip_addr_t *addr, u16_t port)
{
  udp_sendto(pcb, p, addr, port);
  pbuf_free(p);
}

bool Listen(u16_t port, const Role *role)
{
  struct tcp_pcb *pcb = tcp_new();
  if (pcb == nullptr) return false;
  if (tcp_bind(pcb, IP_ADDR_ANY, port) != ERR_OK) {
    tcp_close(pcb);
    return false;
  }
  struct tcp_pcb *listening = tcp_listen(pcb);
  if (listening == nullptr) {
    tcp_close(pcb);
    return false;
  }
  tcp_arg(listening, const_cast<Role *>(role));
  tcp_accept(listening, Accepted);
  return true;
}

bool OpenUdpEcho()
{
  struct udp_pcb *pcb = udp_new();
  if (pcb == nullptr) return false;
  if (udp_bind(pcb, IP_ADDR_ANY, 7) != ERR_OK) {
    udp_remove(pcb);
    return false;
  }
  udp_recv(pcb, UdpEcho, nullptr);
  return true;
}

}  // namespace

void LwipStart(const SampleSettings *settings)
{
  Settings = *settings;
  // The library's initialisation with no socket: it fills the records the
  // interface layer reads, opens the MAC and adds the interface to lwIP.
  ZM740NETConfig = kRxQueueEntries << kConfigRxQueueShift | kTxDescriptors << kConfigTxQueueShift |
                   (settings->Ping ? kConfigPingBit : 0);
  const ZM740CfgRecord cfg = {kRxBufferBytes, 0, 0, 0, 0};
  ZM740NET_ConfigLIB(&cfg);
  ZM740NET_Init(settings->Ip, settings->Gateway, settings->Mask, settings->Mac);
  const bool listening =
      Listen(7, &kListenerRoles[0]) && Listen(9, &kListenerRoles[1]) && Listen(19, &kListenerRoles[2]) && OpenUdpEcho();
  if (!listening) printf("sample firmware: the lwIP services did not open\n");
}

bool LwipPass()
{
  QuaryEthRxDma();
  ethernetif_input(&ZM740NetIf);
  LwIPPeriodicHandle();
  // Work is left only where the send buffer has room: a full one waits for
  // an acknowledgement, which comes with an interrupt.
  for (const RawConnection &c : Connections) {
    if (c.pcb != nullptr && (c.pending != nullptr || c.role == Role::Source) && tcp_sndbuf(c.pcb) != 0) return true;
  }
  return false;
}

void LwipDisconnectAll()
{
  // A FIN, and reception stays open for the rest of what the peer sends.
  for (RawConnection &c : Connections) {
    if (c.pcb != nullptr) tcp_shutdown(c.pcb, 0, 1);
  }
}

void LwipResetAll()
{
  for (RawConnection &c : Connections) {
    if (c.pcb == nullptr) continue;
    struct tcp_pcb *pcb = c.pcb;
    Detach(pcb);
    Forget(&c);
    tcp_abort(pcb);
  }
}
