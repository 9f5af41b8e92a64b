/* The interface layer's duties towards the MAC driver.
 *
 * Receive: the handler, in the Ethernet interrupt, copies each frame into a
 * queue slot and gives the one receive descriptor straight back, so the MAC
 * can take the next frame while the main loop is busy. Only the interrupt
 * moves the queue's fill position and only the main loop its take position.
 *
 * Transmit: two DMA buffers used in turn. The next frame is copied into the
 * free one while the MAC still sends from the other; it is handed over once
 * that frame is done, since the driver carries one frame at a time.
 *
 * The Ethernet interrupt is masked (its enable register cleared) around every
 * step that shares state with the interrupt routine: the transmit, the
 * transmit-ring reset and the hand-back of a refused receive descriptor. A
 * transmit-done interrupt inside ethctl_xmit would otherwise clear
 * SuccessPackets before xmit sets it (leaving it 1 for good), and
 * GetPHYStatus's write of the MAC control word could undo a ring reset's. */
#include "ZM740NetifEthctl.h"

#include "EthctlDescriptor.h"
#include "EthctlRegs.h"
#include "ZM740NetifOpts.h"
#include "ethctl.h"
#include "zm740sock/zm740sock.h"

namespace {

// A frame still not sent after this long is given up: the ring is reset.
constexpr UINT32 kTransmitWaitMs = 50;
// Rather than waiting for ever when the clock stands still (ZM740NetifOpts.h).
constexpr UINT32 kPollsWithoutTick = ZM740_POLLS_WITHOUT_TICK;

constexpr UINT32 kSlots = ZM740_RX_FRAME_SLOTS;
static_assert(kSlots >= 1, "the receive queue needs a slot");

struct FrameSlot {
  UINT32 length;
  UINT8 bytes[ZM740_MAX_FRAME];
};

FrameSlot Slots[kSlots];
// Positions run over twice the slots: equal means empty, kSlots apart full.
volatile UINT32 FillAt;
volatile UINT32 TakeAt;

UINT32 TxBuffer;  // the DMA buffer the next frame is copied into
UINT32 MacReadsNext;  // the transmit descriptor the MAC's DMA reads next

class EthernetIrqMasked {
 public:
  EthernetIrqMasked() { R32_ETH_INT_ENABLE = 0; }  // every MAC event held off
  ~EthernetIrqMasked() { R32_ETH_INT_ENABLE = ETH_INT_ENABLE_OPEN; }  // rx, tx, PHY and the four others again
  EthernetIrqMasked(const EthernetIrqMasked &) = delete;
  EthernetIrqMasked &operator=(const EthernetIrqMasked &) = delete;
};

// Keeps the compiler from moving slot accesses across a position update: the
// interrupt and the main loop share the one core.
inline void OrderMemory()
{
  __asm__ volatile("" ::: "memory");
}

void Count(volatile UINT32 &counter)
{
  counter = counter + 1;
}

UINT32 Advance(UINT32 position)
{
  return position + 1 == 2 * kSlots ? 0 : position + 1;
}

FrameSlot &SlotAt(UINT32 position)
{
  return Slots[position < kSlots ? position : position - kSlots];
}

bool QueueFull()
{
  const UINT32 fill = FillAt;
  const UINT32 take = TakeAt;
  return (fill >= take ? fill - take : fill + 2 * kSlots - take) == kSlots;
}

// Ethernet interrupt: the frame is rx_len bytes in the buffer of the
// descriptor at rx_cur. Whatever becomes of it, the descriptor goes back.
void FrameReceived(ETHCTL_DEVICE *device)
{
  const UINT32 descriptor = ethctl_control->rx_cur;
  const UINT32 length = device->rx_len;
  if (length > ethctl_control->rx_buf_size || length > ZM740_MAX_FRAME) {
    Count(ZM740NetifFrameCounters.rx_refused);  // only its last segment is in the buffer
  } else if (QueueFull()) {
    Count(ZM740NetifFrameCounters.rx_queue_full);
  } else {
    FrameSlot &slot = SlotAt(FillAt);
    const UINT32 buffer = *EthctlDes(descriptor, ETHCTL_DES_BUFFER);
    MEMCPY(slot.bytes, reinterpret_cast<const void *>(static_cast<uintptr_t>(buffer)), length);
    slot.length = length;
    OrderMemory();  // the frame is whole before the main loop can see it
    FillAt = Advance(FillAt);
  }
  ethctl_rx_give_back();  // the descriptor at rx_cur
}

bool ReceiveRefused()
{
  return ethctl_rx_refused(*EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_STATUS)) != 0;
}

// A descriptor the driver refused stays with software and reaches no handler:
// the layer gives it back. One the MAC holds, or one the driver will still
// deliver, is left alone.
void GiveBackRefused()
{
  // Nothing refused (the MAC holds the descriptor, or a frame waits for its
  // interrupt): the common case needs no masking.
  if (!ReceiveRefused()) return;
  EthernetIrqMasked masked;
  if (!ReceiveRefused()) return;
  Count(ZM740NetifFrameCounters.rx_refused);
  ethctl_rx_give_back();
}

void ResetTransmitRing()
{
  ZM381MACTXDMARealloc();
  MacReadsNext = ethctl_control->tx_first;  // re-enabling the DMA starts it at the ring's head
}

void Open(void)
{
  // InitZM740MAC has pointed the address words at the DMA memory. The driver
  // builds a ring of TxQueueEntries descriptors: with none it would write
  // before the ring, so a configuration of 0 gets one.
  if (TxQueueEntries == 0) TxQueueEntries = 1;
  if (ethctl_device == nullptr) malloc_ethctl_device();  // once: TxQueueEntries is set by now
  // Held off until open enables it again: on a reopen, an interrupt of the
  // old run must not queue a frame or end a transmission in the rings being rebuilt.
  R32_ETH_INT_ENABLE = 0;  // every MAC event held off
  SuccessPackets = 0;
  FillAt = 0;
  TakeAt = 0;
  TxBuffer = 0;
  ethctl_device->open(FrameReceived);
  MacReadsNext = ethctl_control->tx_first;
  // A PHY change whose interrupt fell between open's PHY read and its write
  // of the MAC control register would leave the old speed and duplex there:
  // set them again from the PHY, with the interrupt held off.
  EthernetIrqMasked masked;
  GetPHYStatus();
}

const UINT8 *Receive(UINT32 *length)
{
  GiveBackRefused();
  if (TakeAt == FillAt) return nullptr;
  OrderMemory();  // the slot is read only after its frame was published
  const FrameSlot &slot = SlotAt(TakeAt);
  *length = slot.length;
  return slot.bytes;
}

void Release(void)
{
  if (TakeAt == FillAt) return;
  OrderMemory();  // done with the slot before the interrupt may fill it again
  TakeAt = Advance(TakeAt);
}

// The frame last handed over is done only when no descriptor still hands it
// to the MAC. SuccessPackets alone is not enough: a transmit-done left over
// from before a ring reset clears it early.
bool FrameInFlight()
{
  if (SuccessPackets) return true;
  // The ring's place is set only at open and reset, in the main loop: one
  // read of the driver's record serves the whole walk.
  const ETHCTL_CONTROL *const control = ethctl_control;
  const UINT32 end = control->tx_first + control->tx_count * ETHCTL_DES_SIZE;
  for (UINT32 descriptor = control->tx_first; descriptor != end; descriptor += ETHCTL_DES_SIZE) {
    if (*EthctlDes(descriptor, ETHCTL_DES_STATUS) & TXD_OWN) return true;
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

void Transmit(const struct pbuf *frame)
{
  if (frame->tot_len > ZM740_TX_BUFFER_BYTES) return;
  // The previous frame went out of the other buffer: this one is free to fill
  // while that frame is still on the wire.
  UINT8 *buffer = ZM740NetifDmaArea()->tx_buffers[TxBuffer];
  const UINT32 length = pbuf_copy_partial(frame, buffer, frame->tot_len, 0);
  AwaitTransmitDone();
  EthernetIrqMasked masked;
  if (FrameInFlight()) {
    Count(ZM740NetifFrameCounters.tx_given_up);  // stop the DMA: the frame is dropped
    ResetTransmitRing();
  } else if (ethctl_control->tx_cur != MacReadsNext) {
    // A transmit-done from before a ring reset moved tx_cur on once too often:
    // the MAC would never read the descriptor xmit fills.
    Count(ZM740NetifFrameCounters.tx_resyncs);
    ResetTransmitRing();
  }
  ethctl_device->xmit(static_cast<UINT32>(reinterpret_cast<uintptr_t>(buffer)), length);
  MacReadsNext = *EthctlDes(ethctl_control->tx_cur, ETHCTL_DES_NEXT);
  TxBuffer = (TxBuffer + 1) % ZM740_TX_BUFFERS;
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
