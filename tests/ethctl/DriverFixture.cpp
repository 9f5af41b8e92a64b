#include "DriverFixture.h"

#include "TickTimer.h"

#include <cstring>

std::vector<std::uint32_t> DriverFixture::delivered;
std::vector<std::uint8_t> DriverFixture::lastFrame;

namespace {

const std::uint8_t kStation[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

}  // namespace

void TransmitChain(const ZM740MacPort *port, const std::vector<std::uint8_t> &frame,
                   const std::vector<std::size_t> &pieces)
{
  std::vector<struct pbuf> chain(pieces.size() + 1);
  std::size_t at = 0;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::size_t length = i < pieces.size() ? pieces[i] : frame.size() - at;
    chain[i].payload = const_cast<std::uint8_t *>(frame.data() + at);
    chain[i].len = static_cast<u16_t>(length);
    chain[i].tot_len = static_cast<u16_t>(frame.size() - at);
    chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
    at += length;
  }
  port->transmit(&chain[0]);
}

void DriverFixture::SetUp()
{
  models = sim::StartTrappedModels();
  ASSERT_NE(models, nullptr) << "the chip's addresses cannot be mapped in this process";
  models->mac.SetFrameOut(Collect, this);
  models->mac.SetPhy(true, 0x2100);
  ZM740DmaMemory *dma = ZM740NetifDmaArea();
  std::memset(dma, 0, sizeof *dma);
  TX_DESC_ADDR = reinterpret_cast<uintptr_t>(dma->tx_descriptors);
  RX_DESC_ADDR = reinterpret_cast<uintptr_t>(dma->rx_descriptor);
  RX_BUF_ADDR = reinterpret_cast<uintptr_t>(dma->rx_buffer);
  ZM740MACAddr = reinterpret_cast<uintptr_t>(kStation);
  ethctl_device = nullptr;
  ethctl_control = nullptr;
  SuccessPackets = 0;
  const_cast<ZM740FrameCounters &>(ZM740NetifFrameCounters) = {};
  ZM740Inf.PhyStatus = 0;
  ZM740Inf.GlobalInt = 0;
  delivered.clear();
  lastFrame.clear();
  models->log.Clear();
}

void DriverFixture::TearDown()
{
  if (models == nullptr) return;
  if (ethctl_control != nullptr) ethctl_close();
  models->mac.DiscardWaiting();  // nothing left for the next test
  models->mac.SetFrameOut(nullptr, nullptr);
}

void DriverFixture::Open(std::uint32_t txCount, std::uint32_t rxBufSize)
{
  TxQueueEntries = static_cast<UINT8>(txCount);
  ZM740Cfg.RxBufSize = rxBufSize;
  malloc_ethctl_device();
  ethctl_open(Handler);
  models->log.Clear();
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> DriverFixture::MacWrites() const
{
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
  for (std::size_t i = 0; i < models->log.size(); ++i) {
    const sim::RegisterWrite &w = models->log[i];
    const bool mac = w.address >= BA_ETH && w.address < BA_ETH + 0x1000;
    writes.emplace_back(mac ? w.address - BA_ETH : w.address, w.value);
  }
  return writes;
}

std::uint32_t DriverFixture::TxBuffer() const
{
  return static_cast<std::uint32_t>(reinterpret_cast<uintptr_t>(ZM740NetifDmaArea()->tx_buffers[0]));
}

void DriverFixture::StartSlowClock()
{
  constexpr std::uint32_t kRealMsPerTick = 10;
  sim::StartTickTimer([](std::uint32_t) { ZM740NET_TimeIsr(1); }, kRealMsPerTick);
}

ZM740FrameCounters DriverFixture::Counters()
{
  ZM740FrameCounters c;
  c.rx_queue_full = ZM740NetifFrameCounters.rx_queue_full;
  c.rx_refused = ZM740NetifFrameCounters.rx_refused;
  c.tx_given_up = ZM740NetifFrameCounters.tx_given_up;
  c.tx_resyncs = ZM740NetifFrameCounters.tx_resyncs;
  return c;
}

void DriverFixture::Handler(ETHCTL_DEVICE *device)
{
  delivered.push_back(device->rx_len);
  const std::uint32_t buffer = *EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_BUFFER);
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(static_cast<uintptr_t>(buffer));
  lastFrame.assign(bytes, bytes + device->rx_len);
  // A test whose handler keeps nothing gives the descriptor straight back.
  ethctl_rx_give_back();
}

void DriverFixture::Collect(const std::uint8_t *frame, std::size_t length, void *self)
{
  static_cast<DriverFixture *>(self)->sent.emplace_back(frame, frame + length);
}
