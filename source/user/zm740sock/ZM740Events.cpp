/* Result codes and interrupt bits, and the small entries the interface layer calls. */
#include "zm740sock/zm740sock.h"

#include "ZM740GlobalBits.h"
#include "ZM740SockLwip.h"
#include "ZM740Slot.h"

namespace {

const UINT8 ErrTable[16] = {0x00, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                            0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};

}  // namespace

extern "C" UINT8 ErrorEncode(INT8 e)
{
  if (e == 0) return NET_OK;
  const UINT8 k = static_cast<UINT8>(-e);
  // Outside the table no code fits: report it as lwIP's "illegal value".
  return k < sizeof ErrTable ? ErrTable[k] : ErrTable[9];
}

extern "C" void ZM740ScokedIntHandle(ZM740SocketRecord *sock, UINT32 type)
{
  const UINT32 pending = sock->IntFlags & 0xFF;
  switch (type) {
    case 0x01:
    case 0x02:
    case SINT_RECV:
    case SINT_CONNECT:
    case SINT_TIMEOUT:
      sock->IntFlags = pending | type;
      break;
    case SINT_DISCONNECT:
      sock->IntFlags = pending | type;
      if (sock->AltPcb != nullptr) tcp_close(static_cast<struct tcp_pcb *>(sock->AltPcb));
      break;
    default:
      break;
  }
}

extern "C" UINT8 ZM740NET_GetSocketInt(UINT8 index)
{
  if (index >= SocketNum) return 0;
  const UINT8 bits = static_cast<UINT8>(SocketInf[index].IntFlags);
  SocketInf[index].IntFlags = 0;
  return bits;
}

extern "C" UINT8 ZM740NET_QueryGlobalInt(void)
{
  for (UINT32 index = 0; index < SocketNum; ++index) {
    if (SocketInf[index].IntFlags != 0) {
      ZM740GlobalIntRaise(GINT_SOCKET);
      break;
    }
  }
  return static_cast<UINT8>(ZM740Inf.GlobalInt);
}

extern "C" UINT8 ZM740NET_GetGlobalInt(void)
{
  const UINT8 bits = ZM740NET_QueryGlobalInt();
  ZM740GlobalIntClear(bits);  // a bit raised since the query stays for the next call
  return bits;
}

extern "C" void LwipUnreachPort(UINT32 a1, UINT32 a2, UINT32 a3, UINT32 a4)
{
  ZM740Inf.UnreachArg1 = a1;
  ZM740Inf.UnreachArg2 = a2;
  ZM740Inf.UnreachArg3 = a3;
  ZM740Inf.UnreachArg4 = a4;
  ZM740GlobalIntRaise(GINT_UNREACH);
}

extern "C" void LwipArpCheck(void)
{
  ZM740Inf.ArpFailed = 1;
}

extern "C" UINT8 QueryPingEnable(void)
{
  return PingEnable;
}

extern "C" void ZM740TCPError(void *arg, err_t err)
{
  // The end of a socket is reported when lwIP removes its block, right after
  // this call; a reset is noted here, as the block's state no longer tells it.
  const INT32 index = ZM740SlotIndex(arg);
  if (err == ERR_RST && index >= 0) ZM740SlotNotePeerReset(static_cast<UINT32>(index));
}
