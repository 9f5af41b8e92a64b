// What the calls of connections and sends do with arguments that name no
// socket of theirs: never a read outside the table, never one kind of lwIP
// block taken for another. Runs on the host and as target code.
#include "LibraryFixture.h"

#include <cstring>

namespace {

const std::uint8_t kPayload[8] = {1, 2, 3, 4, 5, 6, 7, 8};

class ApiTest : public LibraryFixture {
 protected:
  std::uint8_t udp_ = 0, raw_ = 0, tcp_ = 0;

  void SetUp() override
  {
    LibraryFixture::SetUp();
    udp_ = Open(Template(PROTO_UDP, 6000, kPeerIp, 6000));
    raw_ = Open(Template(PROTO_IP_RAW, 253, kPeerIp, 0));
    tcp_ = Open(Template(PROTO_TCP, 7000, kPeerIp, 8000));
  }
  void TearDown() override
  {
    for (std::uint8_t index = 0; index < SocketNum; ++index) ZM740NET_SocketClose(index, 2);
  }
  static std::uint8_t Open(ZM740SocketRecord tmpl)
  {
    std::uint8_t id = 0xFF;
    EXPECT_EQ(ZM740NET_SocketCreat(&id, &tmpl), NET_OK);
    return id;
  }
};

// Slot 8 lies beyond the 8 configured (the table itself holds 31), 200 beyond any table.
TEST_F(ApiTest, AnIndexBeyondTheTableIsABadArgument)
{
  for (std::uint8_t index : {std::uint8_t(8), std::uint8_t(200)}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(ZM740NET_SocketConnect(index), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ZM740NET_SocketListen(index), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ZM740SocketTcpDiscon(index), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ZM740NET_SocketSetKeepLive(index, 1), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ZM740NET_SetSocketTTL(index, 1), NET_ERR_BAD_ARGUMENT);
    ZM740NET_RetrySendUnack(index);
    std::uint32_t len = sizeof kPayload;
    EXPECT_EQ(ZM740NET_SocketSend(index, kPayload, &len), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(len, 0u);
    len = sizeof kPayload;
    EXPECT_EQ(ZM740NET_SocketUdpSendTo(index, kPayload, &len, kPeerIp, 9), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(len, 0u);
    for (auto send : {SocketTcpSend, SocketUdpSend, SocketIPRawSend}) {
      len = sizeof kPayload;
      EXPECT_EQ(send(index, kPayload, &len), NET_ERR_BAD_ARGUMENT);
      EXPECT_EQ(len, 0u);
    }
  }
}

TEST_F(ApiTest, NullLengthOrAddressIsABadArgument)
{
  EXPECT_EQ(ZM740NET_SocketSend(udp_, kPayload, nullptr), NET_ERR_BAD_ARGUMENT);
  EXPECT_EQ(ZM740NET_SocketUdpSendTo(udp_, kPayload, nullptr, kPeerIp, 9), NET_ERR_BAD_ARGUMENT);
  std::uint32_t len = sizeof kPayload;
  EXPECT_EQ(ZM740NET_SocketUdpSendTo(udp_, kPayload, &len, nullptr, 9), NET_ERR_BAD_ARGUMENT);
  EXPECT_EQ(len, 0u);
  for (std::uint8_t id : {udp_, raw_, tcp_}) {
    len = 0;
    EXPECT_EQ(ZM740NET_SocketSend(id, kPayload, &len), NET_ERR_BAD_ARGUMENT);
    len = sizeof kPayload;
    EXPECT_EQ(ZM740NET_SocketSend(id, nullptr, &len), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(len, 0u);
  }
}

// Connections on a UDP or raw block, a send-to on a TCP or raw block: each
// would hand lwIP a block of another kind.
TEST_F(ApiTest, TcpCallsRefuseOtherKindsOfSocket)
{
  for (std::uint8_t id : {udp_, raw_}) {
    SCOPED_TRACE(id);
    const ZM740SocketRecord before = SocketInf[id];
    EXPECT_EQ(ZM740NET_SocketConnect(id), NET_ERR_NOT_OPEN);
    EXPECT_EQ(ZM740NET_SocketListen(id), NET_ERR_NOT_OPEN);
    EXPECT_EQ(ZM740SocketTcpDiscon(id), NET_ERR_NOT_OPEN);
    EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[id], nullptr, 0), 0);
    ZM740NET_RetrySendUnack(id);
    EXPECT_EQ(std::memcmp(&before, &SocketInf[id], sizeof before), 0);
  }
  for (std::uint8_t id : {tcp_, raw_}) {
    std::uint32_t len = sizeof kPayload;
    EXPECT_EQ(ZM740NET_SocketUdpSendTo(id, kPayload, &len, kPeerIp, 9), NET_ERR_NOT_OPEN);
    EXPECT_EQ(len, 0u);
  }
}

TEST_F(ApiTest, SendsOnWhatCannotSend)
{
  std::uint32_t len = sizeof kPayload;
  EXPECT_EQ(ZM740NET_SocketSend(5, kPayload, &len), NET_ERR_NOT_OPEN);  // a free slot
  EXPECT_EQ(len, 0u);
  len = sizeof kPayload;
  EXPECT_EQ(ZM740NET_SocketSend(tcp_, kPayload, &len), NET_ERR_NOT_OPEN);  // not connected
  EXPECT_EQ(len, 0u);
  SocketInf[udp_].Protocol = 1;
  len = sizeof kPayload;
  EXPECT_EQ(ZM740NET_SocketSend(udp_, kPayload, &len), NET_ERR_SEND_FAILED);
  EXPECT_EQ(len, sizeof kPayload);  // untouched
  SocketInf[udp_].Protocol = PROTO_UDP;
}

// Nobody has answered the ARP request create sent: the datagram is refused.
TEST_F(ApiTest, SendToAnUnresolvedAddressFails)
{
  std::uint32_t len = sizeof kPayload;
  EXPECT_EQ(ZM740NET_SocketUdpSendTo(udp_, kPayload, &len, kPeerIp, 9), NET_ERR_SEND_FAILED);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(ZM740NET_GetSocketInt(udp_), SINT_TIMEOUT);
  len = sizeof kPayload;
  EXPECT_EQ(ZM740NET_SocketSend(raw_, kPayload, &len), NET_ERR_SEND_FAILED);
  EXPECT_EQ(ZM740NET_GetSocketInt(raw_), SINT_TIMEOUT);
}

TEST_F(ApiTest, QueryUnackTakesOnlyRecordsOfTheTable)
{
  ZM740SocketRecord copy = SocketInf[tcp_];
  UINT32 list[2] = {7, 7};
  EXPECT_EQ(ZM740NET_QueryUnack(&copy, list, sizeof list), 0);
  EXPECT_EQ(list[0], 7u);  // not a record of the table: nothing written
  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[SocketNum], nullptr, 0), 0);
  const std::uint8_t *inside = reinterpret_cast<const std::uint8_t *>(&SocketInf[tcp_]) + 4;
  EXPECT_EQ(ZM740NET_QueryUnack(reinterpret_cast<const ZM740SocketRecord *>(inside), nullptr, 0), 0);
  EXPECT_EQ(ZM740NET_QueryUnack(&SocketInf[tcp_], list, sizeof list), 0);  // nothing queued
  EXPECT_EQ(list[0], 0u);
  EXPECT_EQ(list[1], 0u);
}

TEST_F(ApiTest, KeepAliveSettingsAreHeldWithinLwipsArithmetic)
{
  struct Case {
    UINT32 given[3];
    UINT32 idle, interval, count;
  } cases[] = {
      {{20000, 15000, 9}, 20000, 15000, 9},
      {{0, 0, 0}, 0, 0, 0},
      {{1000, 1000, 1000}, 1000, 1000, 255},
      {{0xFFFFFFFF, 10, 1}, 0x7FFFFFFF, 10, 1},
      {{0x7FFFFFFF, 0xFFFFFFFF, 2}, 0x7FFFFFFF, 0x7FFFFF, 2},
      {{0x80000000, 0x800000, 256}, 0x7FFFFFFF, 0x7FFFFF, 255},
  };
  for (const Case &c : cases) {
    ZM740NET_ConfigKeepLive(c.given);
    EXPECT_EQ(KeepLiveCfg.KeepIdle, c.idle);
    EXPECT_EQ(KeepLiveCfg.KeepInterval, c.interval);
    EXPECT_EQ(KeepLiveCfg.KeepCount, c.count);
  }
  ZM740NET_ConfigKeepLive(nullptr);
  EXPECT_EQ(KeepLiveCfg.KeepCount, 255u);  // what the last call set
}

}  // namespace
