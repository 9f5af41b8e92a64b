/* The application's reads, its ring changes and the main task's receive scan. */
#include "ZM740SockLwip.h"

#include "ZM740Ring.h"
#include "ZM740Slot.h"

// Serves the application from the socket's ring. A read takes at most RingCount bytes and reports
// the number in len, so an empty ring gives NET_OK with 0. Reads and ring changes both end in
// ZM740TcpRingDrained, which lets lwIP offer data it held back and widens the window.
extern "C" UINT8 ZM740NET_SocketRecv(UINT8 index, UINT8 *buf, UINT32 *len)
{
  UINT32 wanted = *len;
  *len = 0;
  if (index >= SocketNum) return NET_ERR_BAD_ARGUMENT;
  ZM740SocketRecord *sock = &SocketInf[index];
  if (sock->State != SOCK_OPEN) return NET_ERR_NOT_OPEN;
  if (wanted == 0) return NET_ERR_BAD_ARGUMENT;
  if (wanted > sock->RingCount) wanted = sock->RingCount;
  if (wanted != 0) RingTake(sock, buf, wanted);
  *len = wanted;
  struct tcp_pcb *pcb = ZM740SlotConnection(index);
  if (pcb != nullptr) ZM740TcpRingDrained(index, pcb);
  return NET_OK;
}

extern "C" UINT32 ZM740NET_SocketRecvLen(UINT8 index, UINT8 **readpos)
{
  if (index >= SocketNum) return 0;
  if (readpos != nullptr) *readpos = SocketInf[index].RingRead;
  return SocketInf[index].RingCount;
}

extern "C" void ZM740NET_ModifyRecvBuf(UINT8 index, UINT8 *start, UINT32 size)
{
  if (index >= SocketNum) return;
  ZM740SocketRecord *sock = &SocketInf[index];
  sock->RingStart = start;
  // Unread bytes of the old ring are dropped, not moved to the new one.
  sock->RingCount = 0;
  sock->RingSize = size;
  sock->RingWrite = start;
  sock->RingRead = start;
  struct tcp_pcb *pcb = ZM740SlotConnection(index);
  if (pcb != nullptr) ZM740TcpRingDrained(index, pcb);
}

extern "C" void ZM740IPSetSocketRecvInit(void)
{
  for (UINT32 index = 0; index < SocketNum; ++index) {
    // Raised again on each pass until the ring is empty, even after ZM740NET_GetSocketInt cleared
    // the flags.
    if (SocketInf[index].State == SOCK_OPEN && SocketInf[index].RingCount != 0) {
      ZM740ScokedIntHandle(&SocketInf[index], SINT_RECV);
    }
  }
}
