#include "DriverBench.h"

#include <cstring>

// Handler gets no pointer to the fixture, so its results are static; they outlive a test and SetUp
// has to empty them.
std::vector<std::uint32_t> DriverBench::delivered;
std::vector<std::uint8_t> DriverBench::lastFrame;

namespace {

const std::uint8_t kStation[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

}  // namespace

void DriverBench::SetUp()
{
  board = sim::StartBoard();
  ASSERT_NE(board, nullptr) << "the chip's addresses cannot be mapped in this process";
  board->mac.SetFrameOut(Collect, this);
  board->mac.SetPhy(true, 0x2100);
  ZM740DmaMemory *dma = ZM740NetifDmaArea();
  std::memset(dma, 0, sizeof *dma);
  TX_DESC_ADDR = reinterpret_cast<uintptr_t>(dma->tx_descriptors);
  RX_DESC_ADDR = reinterpret_cast<uintptr_t>(dma->rx_descriptor);
  RX_BUF_ADDR = reinterpret_cast<uintptr_t>(dma->rx_buffer);
  ZM740MACAddr = reinterpret_cast<uintptr_t>(kStation);
  ethctl_device = nullptr;
  ethctl_control = nullptr;
  SuccessPackets = 0;
  ZM740Inf.PhyStatus = 0;
  ZM740Inf.GlobalInt = 0;
  delivered.clear();
  lastFrame.clear();
  board->log.Clear();
}

void DriverBench::TearDown()
{
  if (board == nullptr) return;
  if (ethctl_control != nullptr) ethctl_close();
  board->mac.DiscardWaiting();  // nothing left for the next test
  // The model holds `this` as the callback's context, which is about to become invalid.
  board->mac.SetFrameOut(nullptr, nullptr);
}

// Queue length and buffer size are stored before the driver is set up with them. The count is
// narrowed to 8 bits, so it must stay below 256. Clearing the log last leaves a test with just its
// own writes.
void DriverBench::Open(std::uint32_t txCount, std::uint32_t rxBufSize)
{
  TxQueueEntries = static_cast<UINT8>(txCount);
  ZM740Cfg.RxBufSize = rxBufSize;
  malloc_ethctl_device();
  ethctl_open(Handler);
  board->log.Clear();
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> DriverBench::MacWrites() const
{
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
  for (std::size_t i = 0; i < board->log.size(); ++i) {
    const sim::RegisterWrite &w = board->log[i];
    // Addresses in the MAC's 4 KiB block become offsets, BA_ETH + 4 giving 4; others stay whole,
    // so a stray write elsewhere still shows in a comparison.
    const bool mac = w.address >= BA_ETH && w.address < BA_ETH + 0x1000;
    writes.emplace_back(mac ? w.address - BA_ETH : w.address, w.value);
  }
  return writes;
}

std::uint32_t DriverBench::TxBuffer() const
{
  return static_cast<std::uint32_t>(reinterpret_cast<uintptr_t>(ZM740NetifDmaArea()->tx_buffer));
}

void DriverBench::Handler(ETHCTL_DEVICE *device)
{
  // Length and bytes are taken while software still owns the descriptor; once it is given back,
  // the MAC may overwrite the buffer.
  delivered.push_back(device->rx_len);
  const std::uint32_t buffer = *EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_BUFFER);
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(static_cast<uintptr_t>(buffer));
  lastFrame.assign(bytes, bytes + device->rx_len);
  // A test whose handler keeps nothing gives the descriptor straight back.
  *EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_STATUS) = RXD_OWN;
  ethctl_control->rx_cur = *EthctlDes(ethctl_control->rx_cur, ETHCTL_DES_NEXT);
}

void DriverBench::Collect(const std::uint8_t *frame, std::size_t length, void *self)
{
  static_cast<DriverBench *>(self)->sent.emplace_back(frame, frame + length);
}
