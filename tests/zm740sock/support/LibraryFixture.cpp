#include "LibraryFixture.h"

#include <cstring>

const std::uint8_t kDeviceIp[4] = {192, 168, 1, 10};
const std::uint8_t kPeerIp[4] = {192, 168, 1, 20};

void LibraryFixture::Start(std::uint32_t config, std::uint32_t cfgFlags)
{
  static const std::uint8_t kGateway[4] = {192, 168, 1, 1};
  static const std::uint8_t kMask[4] = {255, 255, 255, 0};
  static const std::uint8_t kDeviceMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x10};
  ZM740CfgRecord cfg = {1536, 1460, 0, 0, cfgFlags};
  ZM740NET_ConfigLIB(&cfg);
  ZM740NETConfig = config;
  ZM740NET_Init(kDeviceIp, kGateway, kMask, kDeviceMac);
}

ZM740SocketRecord LibraryFixture::Template(std::uint32_t protocol, std::uint16_t localPort, const std::uint8_t *remote,
                                           std::uint16_t remotePort, std::uint8_t *ring, std::uint32_t size)
{
  ZM740SocketRecord tmpl = {};
  tmpl.Protocol = protocol;
  tmpl.LocalPort = localPort;
  std::memcpy(tmpl.RemoteAddr, remote, 4);
  tmpl.RemotePort = remotePort;
  tmpl.RingStart = ring;
  tmpl.RingSize = size;
  return tmpl;
}
