/* Configuration, initialisation, the main task, the interrupt entries and
 * addresses. */
#include "zm740sock/zm740sock.h"

#include "ZM740Deferred.h"
#include "ZM740SockLwip.h"
#include "ZM740Netif.h"
#include "ZM740GlobalBits.h"

#include <stddef.h>
#include <string.h>

// Takes in the application's settings and drives the stack from one main-loop entry.
// ZM740NET_ConfigLIB only stores its record; ZM740NET_Init decodes ZM740NETConfig, so that word
// must be set before it, then opens the MAC and the interface and sets Ready, without which
// ZM740NET_MainTask returns at once. The interrupt entries just add to LocalTime, call the driver,
// or store the PHY status and raise its bit.
UINT32 ZM740NETConfig;
ZM740CfgRecord ZM740Cfg;
ZM740InfRecord ZM740Inf;
ZM740KeepLiveRecord KeepLiveCfg;
UINT8 SocketNum;
UINT8 RxQueueEntries;
UINT8 TxQueueEntries;
UINT8 PingEnable;

// The application and the MAC driver read these records by their layout on the chip.
static_assert(sizeof(ZM740CfgRecord) == 20, "five words");
static_assert(offsetof(ZM740InfRecord, UnreachArg1) == 20, "MAC address padded to a word");
static_assert(offsetof(ZM740InfRecord, ModeFlags) == 64, "ZM740Inf layout");
static_assert(sizeof(ZM740KeepLiveRecord) == 12, "three words");
static_assert(sizeof(void *) != 4 || sizeof(ZM740SocketRecord) == 60, "socket record: 15 words");
static_assert(sizeof(void *) != 4 || offsetof(ZM740SocketRecord, ConnPcb) == 48, "socket record layout");

namespace {

const UINT8 kDefaultMask[4] = {255, 255, 255, 0};
constexpr UINT8 kVersion = 6;
bool MainTaskRunning;

UINT32 Field(UINT32 word, unsigned shift, unsigned width)
{
  return (word >> shift) & ((1UL << width) - 1);
}

// Fields are taken from bit 0 upwards: 0x2486 gives 6 sockets, 4 receive and 2 transmit entries,
// and ping enabled.
void DecodeConfiguration(UINT32 word)
{
  SocketNum = static_cast<UINT8>(Field(word, 0, 5));
  RxQueueEntries = static_cast<UINT8>(Field(word, 5, 4));
  TxQueueEntries = static_cast<UINT8>(Field(word, 9, 4));
  PingEnable = static_cast<UINT8>(Field(word, 13, 1));
  ZM740Inf.StackTuneA = Field(word, 14, 5);
  ZM740Inf.StackTuneB = Field(word, 19, 5) * 50;
  // ORed in, so it relies on ZM740NET_Init having zeroed ZM740Inf; otherwise bits of an earlier
  // word would stay.
  ZM740Inf.ModeFlags |= Field(word, 24, 2);
}

}  // namespace

extern "C" UINT8 ZM740NET_ConfigLIB(const ZM740CfgRecord *cfg)
{
  memcpy(&ZM740Cfg, cfg, sizeof ZM740Cfg);
  return NET_OK;
}

extern "C" UINT8 ZM740NET_Init(const UINT8 *ip, const UINT8 *gateway, const UINT8 *mask, const UINT8 *mac)
{
  // A repeated call releases the slots while SocketNum still holds the old count: after decoding a
  // smaller one, the upper slots would be missed.
  if (ZM740Inf.Ready & 1) {
    for (UINT32 index = 0; index < SocketNum; ++index) ZM740ReleaseSlot(index);
  }
  memset(&ZM740Inf, 0, sizeof ZM740Inf);
  memset(DHCPCtrl, 0, sizeof DHCPCtrl);
  memcpy(ZM740Inf.LocalAddr, ip, 4);
  memcpy(ZM740Inf.GatewayAddr, gateway, 4);
  memcpy(ZM740Inf.MacAddr, mac, 6);
  memcpy(ZM740Inf.SubnetMask, mask != nullptr ? mask : kDefaultMask, 4);
  DecodeConfiguration(ZM740NETConfig);
  for (UINT32 index = 0; index < SocketNum; ++index) ZM740SocketInit(nullptr, index);
  InitZM740MAC();
  SetupNetif();
  ZM740Inf.Ready = 1;
  // Overwritten by every call: the application sets its own keep-alive values after this, and they
  // reach TCP blocks created later.
  KeepLiveCfg.KeepIdle = 20000;
  KeepLiveCfg.KeepInterval = 15000;
  KeepLiveCfg.KeepCount = 9;
  return NET_OK;
}

extern "C" void ZM740NET_MainTask(void)
{
  // Called again from an event handler (inside lwIP's input), it returns:
  // lwIP's input must not be entered twice.
  if ((ZM740Inf.Ready & 1) == 0 || MainTaskRunning) return;
  MainTaskRunning = true;
  RemoveTimeWaiTCP();
  QuaryEthRxDma();
  ethernetif_input(&ZM740NetIf);
  ZM740FinishDeferredEnds();
  LwIPPeriodicHandle();
  ZM740IPSetSocketRecvInit();
  MainTaskRunning = false;
}

extern "C" void ZM740NET_TimeIsr(UINT32 elapsed)
{
  LocalTime = LocalTime + elapsed;
}

extern "C" void ZM740NET_ETHIsr(void)
{
  ethctl_isr(0);
}

extern "C" void ZM740EtherNetIsr(UINT32 code)
{
  ZM740Inf.PhyStatus = code;
  ZM740Inf.GlobalInt |= GINT_PHY_CHANGE;  // nothing interrupts an interrupt
}

extern "C" UINT8 ZM740NET_GetPHYStatus(void)
{
  return static_cast<UINT8>(ZM740Inf.PhyStatus);
}

extern "C" void ZM740NET_OpenMac(void)
{
  InitZM740MAC();
  low_level_init(&ZM740NetIf);
}

extern "C" UINT8 ZM740NET_GetVer(void)
{
  return kVersion;
}

extern "C" UINT8 ZM740NET_Aton(const char *text, UINT8 *addr)
{
  // lwIP stores a whole word; the caller's 4 bytes need not be aligned.
  ip4_addr_t aligned;
  // For text that is no address the result is 1 and addr keeps its old bytes.
  if (!inet_aton(text, &aligned)) return 1;
  memcpy(addr, &aligned, sizeof aligned);
  return 0;
}

extern "C" char *ZM740NET_Ntoa(const UINT8 *addr)
{
  ip4_addr_t aligned;
  ZM740IpFromBytes(&aligned, addr);
  // The text lies in lwIP's static buffer: the next conversion overwrites it.
  return inet_ntoa(aligned);
}

extern "C" UINT8 ZM740NET_ResolveHwAddr(const UINT8 *addr)
{
  if (addr == nullptr) return NET_ERR_BAD_ARGUMENT;
  if ((ZM740Inf.Ready & 1) == 0) return NET_ERR_NOT_OPEN;
  ip4_addr_t address;
  ZM740IpFromBytes(&address, addr);
  // 0.0.0.0 counts as a broadcast address to lwIP.
  if (ip4_addr_isbroadcast(&address, &ZM740NetIf) || ip4_addr_ismulticast(&address)) return NET_ERR_BAD_ARGUMENT;
  struct eth_addr *hardware;
  const ip4_addr_t *entry;
  if (etharp_find_addr(&ZM740NetIf, &address, &hardware, &entry) >= 0) return NET_OK;
  const err_t result = etharp_request(&ZM740NetIf, &address);
  return result == ERR_OK ? UINT8(NET_ERR_SEND_FAILED) : ZM740LwipResult(result);
}
