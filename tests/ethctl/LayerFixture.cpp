#include "LayerFixture.h"

#include <algorithm>

std::vector<std::uint8_t> Arp(std::uint16_t operation, const std::uint8_t *senderMac, const std::uint8_t *senderIp,
                              const std::uint8_t *targetMac, const std::uint8_t *targetIp)
{
  static const std::uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static const std::uint8_t kHead[6] = {0x00, 0x01, 0x08, 0x00, 6, 4};
  std::vector<std::uint8_t> frame;
  const std::uint8_t *destination = operation == 1 ? kBroadcast : targetMac;
  frame.insert(frame.end(), destination, destination + 6);
  frame.insert(frame.end(), senderMac, senderMac + 6);
  frame.push_back(0x08);
  frame.push_back(0x06);
  frame.insert(frame.end(), kHead, kHead + 6);
  frame.push_back(static_cast<std::uint8_t>(operation >> 8));
  frame.push_back(static_cast<std::uint8_t>(operation));
  frame.insert(frame.end(), senderMac, senderMac + 6);
  frame.insert(frame.end(), senderIp, senderIp + 4);
  frame.insert(frame.end(), targetMac, targetMac + 6);
  frame.insert(frame.end(), targetIp, targetIp + 4);
  return frame;
}

std::vector<std::uint8_t> Head(const std::vector<std::uint8_t> &frame, std::size_t length)
{
  return {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(std::min(length, frame.size()))};
}
