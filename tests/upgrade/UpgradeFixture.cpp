#include "UpgradeFixture.h"

#include "ApplicationSlot.h"
#include "IapCheck.h"
#include "RamFlash.h"
#include "StagingSlot.h"
#include "TftpPacket.h"
#include "UpgradeService.h"

#include <cstring>

namespace {

constexpr std::uint8_t kUntouched = 0x5A;  // flash outside the staging slot, as the test begins
constexpr std::size_t kHeaderBytes = 16;

void PutBigEndian(std::uint8_t *at, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (24 - 8 * i));
}

void PutWord(std::uint8_t *at, std::uint32_t value)
{
  std::memcpy(at, &value, sizeof value);  // as the chip stores it
}

// The seal seal_image.py writes: marker, length, the CRC-32C with its own
// word as zero.
void SealApplication(Bytes &upload)
{
  std::uint8_t *app = upload.data() + kHeaderBytes + APPLICATION_SLOT;
  const std::uint32_t appBytes = std::uint32_t(upload.size() - kHeaderBytes - APPLICATION_SLOT);
  PutWord(app + IAP_SEAL_OFFSET, IAP_SEAL_MARKER);
  PutWord(app + IAP_SEAL_OFFSET + 4, appBytes);
  PutWord(app + IAP_SEAL_OFFSET + 8, 0);
  PutWord(app + IAP_SEAL_OFFSET + 8, IapCrc32c(0, app, appBytes));
}

void Heard(void *arg, struct udp_pcb *, struct pbuf *p, const ip_addr_t *, u16_t port)
{
  Packet packet;
  packet.fromPort = port;
  packet.bytes.resize(p->tot_len);
  pbuf_copy_partial(p, packet.bytes.data(), p->tot_len, 0);
  static_cast<TftpClient *>(arg)->heard.push_back(packet);
  pbuf_free(p);
}

std::uint16_t BigEndian16(const Bytes &bytes, std::size_t at)
{
  return bytes.size() < at + 2 ? 0 : std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

Bytes UpgradeUpload(std::uint32_t imageBytes, std::uint8_t major, std::uint8_t minor)
{
  Bytes upload(kHeaderBytes + imageBytes, 0);
  upload[0] = 0xAA;
  upload[1] = 0xBB;
  upload[2] = major;
  upload[3] = minor;
  PutBigEndian(&upload[4], imageBytes);
  const Bytes application = Pattern(imageBytes - APPLICATION_SLOT, 3);
  std::copy(application.begin(), application.end(), upload.begin() + kHeaderBytes + APPLICATION_SLOT);
  SealApplication(upload);
  Reseal(upload);
  return upload;
}

void Reseal(Bytes &upload)
{
  std::uint32_t sum = 0;
  for (std::size_t i = kHeaderBytes; i < upload.size(); ++i) sum += upload[i];
  PutBigEndian(&upload[8], sum);
}

std::uint16_t Packet::Opcode() const
{
  return BigEndian16(bytes, 0);
}

std::uint16_t Packet::Number() const
{
  return BigEndian16(bytes, 2);
}

std::string Packet::Text() const
{
  if (Opcode() == kTftpError && bytes.size() > 4) return std::string(bytes.begin() + 4, bytes.end() - 1);
  std::string options;
  if (Opcode() != kTftpOack) return options;
  bool name = true;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] != 0) {
      options += char(bytes[i]);
    } else {
      options += name ? "=" : ";";
      name = !name;
    }
  }
  return options;
}

void UpgradeFixture::SetUp()
{
  NetFixture::SetUp();
  // The service's sockets are bound to any address, and lwIP sends from them
  // by the first interface of the subnet, which the peer's shares: the
  // device's comes first once the library has started again after the
  // peer's was added (only the first test of a run needs it).
  if (netif_list != &ZM740NetIf) Start(kEightSockets);
  ASSERT_EQ(netif_list, &ZM740NetIf);
  std::memset(sim::RamFlash(), kUntouched, sim::kRamFlashBytes);
  sim::RamFlashCalls() = {};
  sim::RamFlashFaulty() = {};
  ASSERT_EQ(UpgradeServiceStart(1, 0, nullptr), NET_OK);
  // The device knows the peer's hardware address from the start: an answer
  // to a client not yet resolved is not sent until the service's clock sends
  // it again, which only some tests run.
  ZM740NET_ResolveHwAddr(kPeerIp);
  Pump();
  ASSERT_EQ(ZM740NET_ResolveHwAddr(kPeerIp), NET_OK);
}

void UpgradeFixture::TearDown()
{
  // A reset the test left due comes now: a pending one outlives the
  // service's next start, as on the chip.
  Run(300);
  // The service's sockets are the fixture's to end: the pools are counted
  // from before the service opened its port.
  for (TftpClient *client : {&first_, &second_}) {
    if (client->pcb != nullptr) udp_remove(client->pcb);
    *client = TftpClient();
  }
  for (std::uint8_t index = 0; index < SocketNum; ++index) {
    if (SocketInf[index].State == SOCK_OPEN) ZM740NET_SocketClose(index, 0);
  }
  NetFixture::TearDown();
}

TftpClient &UpgradeFixture::NewClient(std::uint16_t port)
{
  TftpClient &client = first_.pcb == nullptr ? first_ : second_;
  client.pcb = udp_new();
  ip_addr_t address;
  ZM740IpFromBytes(&address, kPeerIp);
  EXPECT_EQ(udp_bind(client.pcb, &address, port), ERR_OK);
  udp_recv(client.pcb, Heard, &client);
  return client;
}

void UpgradeFixture::SendRaw(TftpClient &client, const Bytes &bytes)
{
  struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, u16_t(bytes.size()), PBUF_RAM);
  ASSERT_NE(p, nullptr);
  pbuf_take(p, bytes.data(), u16_t(bytes.size()));
  ip_addr_t device;
  ZM740IpFromBytes(&device, kDeviceIp);
  const std::uint16_t port = client.serverPort != 0 ? client.serverPort : UPGRADE_TFTP_PORT;
  EXPECT_EQ(udp_sendto(client.pcb, p, &device, port), ERR_OK);
  pbuf_free(p);
}

void UpgradeFixture::Request(TftpClient &client, std::uint16_t opcode, const std::string &mode, const Options &options)
{
  Bytes request = {std::uint8_t(opcode >> 8), std::uint8_t(opcode)};
  const auto put = [&request](const std::string &text) {
    request.insert(request.end(), text.begin(), text.end());
    request.push_back(0);
  };
  put("app.bin");
  put(mode);
  for (const auto &option : options) {
    put(option.first);
    put(option.second);
  }
  client.serverPort = 0;
  SendRaw(client, request);
}

void UpgradeFixture::SendData(TftpClient &client, std::uint16_t block, const std::uint8_t *data, std::size_t length)
{
  Bytes packet = {0, kTftpData, std::uint8_t(block >> 8), std::uint8_t(block)};
  packet.insert(packet.end(), data, data + length);
  SendRaw(client, packet);
}

Packet UpgradeFixture::Take(TftpClient &client)
{
  Pump();
  UpgradeServicePoll();
  Pump();
  if (client.heard.empty()) return Packet();
  Packet packet = client.heard.front();
  client.heard.erase(client.heard.begin());
  if (client.serverPort == 0 && packet.fromPort != UPGRADE_TFTP_PORT) client.serverPort = packet.fromPort;
  return packet;
}

void UpgradeFixture::Run(std::uint32_t ms)
{
  for (std::uint32_t passed = 0; passed < ms; passed += 50) {
    ZM740NET_TimeIsr(50);
    Pump();
    UpgradeServicePoll();
    Pump();
  }
}

Outcome UpgradeFixture::Upload(TftpClient &client, const Bytes &upload, std::uint32_t blockSize, const Options &options,
                               bool duplicates)
{
  Outcome outcome;
  const auto refused = [&outcome](const Packet &reply) {
    if (reply.Opcode() != kTftpError) return false;
    outcome.errorCode = reply.Number();
    outcome.errorText = reply.Text();
    return true;
  };
  Request(client, kTftpWrq, "octet", options);
  const Packet first = Take(client);
  if (refused(first)) return outcome;
  if (first.Opcode() == kTftpOack) {
    outcome.oack = first.Text();
  } else if (first.Opcode() != kTftpAck || first.Number() != 0) {
    return outcome;
  }
  std::size_t sent = 0;
  for (std::uint16_t block = 1;; ++block) {
    const std::size_t length = std::min<std::size_t>(blockSize, upload.size() - sent);
    for (int copy = 0; copy < (duplicates ? 2 : 1); ++copy) {
      SendData(client, block, upload.data() + sent, length);
      const Packet reply = Take(client);
      if (refused(reply) || reply.Opcode() != kTftpAck || reply.Number() != block) return outcome;
    }
    sent += length;
    if (length < blockSize) break;
  }
  outcome.acknowledgedAll = true;
  return outcome;
}

Bytes UpgradeFixture::StagedHeader() const
{
  const std::uint8_t *at = sim::RamFlash() + STAGE_STATE + STAGE_HEADER_OFFSET;
  return Bytes(at, at + kHeaderBytes);
}

Bytes UpgradeFixture::StagedImage(std::uint32_t bytes) const
{
  const std::uint8_t *at = sim::RamFlash() + STAGE_IMAGE;
  return Bytes(at, at + bytes);
}

bool UpgradeFixture::MarkedPending() const
{
  std::uint32_t mark;
  std::memcpy(&mark, sim::RamFlash() + STAGE_STATE + STAGE_PENDING_OFFSET, sizeof mark);
  return mark == STAGE_PENDING;
}

::testing::AssertionResult UpgradeFixture::OutsideTheSlotUntouched() const
{
  const std::uint8_t *flash = sim::RamFlash();
  for (std::uint32_t at = 0; at < sim::kRamFlashBytes; ++at) {
    if (at >= STAGE_SLOT && at < STAGE_SLOT + STAGE_SLOT_BYTES) continue;
    if (flash[at] != kUntouched)
      return ::testing::AssertionFailure() << "flash byte 0x" << std::hex << at << " changed";
  }
  return ::testing::AssertionSuccess();
}
