// The upgrade service on the socket library over the wire double, its flash
// the RAM stand-in, and a TFTP client on the peer's side driven step by step.
#pragma once

#include "NetFixture.h"
#include "SendData.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// An upgrade image as upgen writes it: the header, then `imageBytes` bytes
// from flash address 0, zero below the application slot, the application
// sealed as seal_image.py seals it.
Bytes UpgradeUpload(std::uint32_t imageBytes, std::uint8_t major = 1, std::uint8_t minor = 2);
// The header's byte sum again, after a test changed the image.
void Reseal(Bytes &upload);

struct Packet {
  std::uint16_t fromPort = 0;
  Bytes bytes;
  std::uint16_t Opcode() const;
  std::uint16_t Number() const;  // block number, or error code
  std::string Text() const;  // an ERROR's message, an OACK's options as "name=value;"
};

using Options = std::vector<std::pair<std::string, std::string>>;

// A client on the peer: its own UDP port, what it has heard, and the port
// the server's transfer answered from.
struct TftpClient {
  struct udp_pcb *pcb = nullptr;
  std::vector<Packet> heard;
  std::uint16_t serverPort = 0;
};

// How an upload ended: the acknowledgements seen and the first ERROR.
struct Outcome {
  bool acknowledgedAll = false;
  std::uint16_t errorCode = 0xFFFF;  // none
  std::string errorText;
  std::string oack;
};

class UpgradeFixture : public NetFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  TftpClient &NewClient(std::uint16_t port);
  void Request(TftpClient &client, std::uint16_t opcode, const std::string &mode, const Options &options = {});
  // To the server's transfer port, once known (else to port 69).
  void SendRaw(TftpClient &client, const Bytes &bytes);
  void SendData(TftpClient &client, std::uint16_t block, const std::uint8_t *data, std::size_t length);
  // The oldest packet the client has heard and not taken (opcode 0: none),
  // after the traffic has settled.
  Packet Take(TftpClient &client);
  // Lets `ms` pass in 50 ms steps, the service's clock run after each.
  void Run(std::uint32_t ms);
  // The whole upload in lockstep, `blockSize` bytes a block (the last one
  // short, empty when the upload is a multiple of it), each block sent
  // twice and each copy acknowledged when `duplicates`.
  Outcome Upload(TftpClient &client, const Bytes &upload, std::uint32_t blockSize = 512, const Options &options = {},
                 bool duplicates = false);

  // What the staging slot holds.
  Bytes StagedHeader() const;
  Bytes StagedImage(std::uint32_t bytes) const;
  bool MarkedPending() const;
  // Every byte outside the staging slot still as the test began.
  ::testing::AssertionResult OutsideTheSlotUntouched() const;

  TftpClient first_, second_;
};
