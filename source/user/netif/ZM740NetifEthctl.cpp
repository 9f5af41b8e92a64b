/* The interface layer's duties towards the MAC driver. The MAC's Ethernet
 * interrupt is masked (its enable register cleared) around every step that
 * shares state with the interrupt routine: the transmit, the transmit-ring
 * reset and the hand-back of a receive descriptor. A transmit-done interrupt
 * inside ethctl_xmit would otherwise clear SuccessPackets before xmit sets it
 * (leaving it 1 for good), and GetPHYStatus's write of the MAC control word
 * could undo a ring reset's. Before a transmit the layer also waits for the
 * previous frame to be done, since xmit sends from the one transmit buffer. */
#include "ZM740NetifEthctl.h"

#include "EthctlDescriptor.h"
#include "EthctlRegs.h"
#include "ethctl.h"
#include "zm740sock/zm740sock.h"

#include <string.h>

namespace {

// A frame still not sent after this long is given up: the ring is reset.
constexpr UINT32 kTransmitWaitMs = 50;
// Polls without a tick of LocalTime after which the clock is taken to stand
// still (interrupts off, so no transmit-done either): about a second at
// 100 MHz, rather than waiting for ever.
constexpr UINT32 kPollsWithoutTick = 10000000;

class EthernetIrqMasked {
public:
  EthernetIrqMasked() { R32_ETH_INT_ENABLE = 0; }
  ~EthernetIrqMasked() { R32_ETH_INT_ENABLE = ETH_INT_ENABLE_OPEN; }
  EthernetIrqMasked(const EthernetIrqMasked &) = delete;
  EthernetIrqMasked &operator=(const EthernetIrqMasked &) = delete;
};

void FrameReceived(ETHCTL_DEVICE *)
{
  ReceData = 1;  // the frame waits in the receive buffer for the main loop
}

void GiveBack(UINT32 descriptor)
{
  *EthctlDes(descriptor, ETHCTL_DES_STATUS) = RXD_OWN;
  ethctl_control->rx_cur = *EthctlDes(descriptor, ETHCTL_DES_NEXT);
}

// A descriptor the driver refused stays with software: nothing else would
// ever return it to the MAC. One it will still deliver is left alone.
bool Refused(UINT32 status)
{
  if (status & RXD_OWN) return false;
  return (status & RXD_FIRST) == 0 || (status & RXD_ERRORS) != 0 ||
         (status & ETHCTL_LEN_MASK) > ETHCTL_MAX_RX_FRAME;
}

void Open(void)
{
  // InitZM740MAC has pointed the address words at the DMA memory. The driver
  // builds a ring of TxQueueEntries descriptors: with none it would write
  // before the ring, so a configuration of 0 gets one.
  if (TxQueueEntries == 0) TxQueueEntries = 1;
  if (ethctl_device == nullptr) malloc_ethctl_device();  // once: TxQueueEntries is set by now
  // Held off until open enables it again: on a reopen, an interrupt of the
  // old run must not mark a frame or a transmission in the rings being rebuilt.
  R32_ETH_INT_ENABLE = 0;
  ReceData = 0;
  SuccessPackets = 0;
  ethctl_device->open(FrameReceived);
  // A PHY change whose interrupt fell between open's PHY read and its write
  // of the MAC control register would leave the old speed and duplex there:
  // set them again from the PHY, with the interrupt held off.
  EthernetIrqMasked masked;
  GetPHYStatus();
}

const UINT8 *Receive(UINT32 *length)
{
  // The MAC still holds the descriptor: nothing to do, and no need to mask.
  if (!ReceData && (*EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_STATUS) & RXD_OWN)) return nullptr;
  EthernetIrqMasked masked;
  const UINT32 descriptor = ethctl_control->rx_cur;
  if (ReceData) {
    *length = ethctl_device->rx_len;
    if (*length <= ethctl_control->rx_buf_size)
      return reinterpret_cast<const UINT8 *>(static_cast<uintptr_t>(*EthctlDes(descriptor, ETHCTL_DES_BUFFER)));
    // Longer than the buffer: only its last segment is there. Dropped.
    ReceData = 0;
    GiveBack(descriptor);
    return nullptr;
  }
  if (Refused(*EthctlDes(descriptor, ETHCTL_DES_STATUS))) GiveBack(descriptor);
  return nullptr;
}

void Release(void)
{
  EthernetIrqMasked masked;
  ReceData = 0;
  GiveBack(ethctl_control->rx_cur);
}

// Every frame goes out of the one DMA buffer, so it is free only when no
// descriptor still hands it to the MAC. SuccessPackets alone is not enough:
// a transmit-done left over from before a ring reset clears it early.
bool FrameInFlight()
{
  if (SuccessPackets) return true;
  for (UINT32 i = 0; i < ethctl_control->tx_count; ++i) {
    if (*EthctlDes(ethctl_control->tx_first + i * ETHCTL_DES_SIZE, ETHCTL_DES_STATUS) & TXD_OWN) return true;
  }
  return false;
}

void AwaitTransmitDone()
{
  const UINT32 start = LocalTime;
  UINT32 seen = start;
  UINT32 polls = 0;
  while (FrameInFlight() && LocalTime - start < kTransmitWaitMs) {
    const UINT32 now = LocalTime;
    if (now != seen) {
      seen = now;
      polls = 0;
    } else if (++polls == kPollsWithoutTick) {
      return;
    }
  }
}

void Transmit(const UINT8 *frame, UINT32 length)
{
  if (length > ZM740_TX_BUFFER_BYTES - 1) return;  // the descriptor's length field holds 2047 at most
  AwaitTransmitDone();
  EthernetIrqMasked masked;
  // Still in flight: stop the DMA and drop it before its buffer is reused.
  if (FrameInFlight()) ZM381MACTXDMARealloc();
  UINT8 *buffer = ZM740NetifDmaArea()->tx_buffer;
  memcpy(buffer, frame, length);
  ethctl_device->xmit(static_cast<UINT32>(reinterpret_cast<uintptr_t>(buffer)), length);
}

const ZM740MacPort EthctlPort = {Open, Receive, Release, Transmit};

}  // namespace

const ZM740MacPort *ZM740NetifEthctlPort(void)
{
  return &EthctlPort;
}

const ZM740MacPort *ZM740NetifDefaultPort(void)
{
  return &EthctlPort;
}
