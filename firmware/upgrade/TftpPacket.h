/* TFTP's packets (RFC 1350) with option negotiation (RFC 2347): the request
 * read from the wire, every length checked against the datagram's, and the
 * packets the service answers with, built into a caller's buffer. */
#ifndef UPGRADE_TFTPPACKET_H
#define UPGRADE_TFTPPACKET_H

#include "ZM740BAS.h"

enum TftpOpcode : UINT16 {
  kTftpRrq = 1,
  kTftpWrq = 2,
  kTftpData = 3,
  kTftpAck = 4,
  kTftpError = 5,
  kTftpOack = 6,
};

enum TftpErrorCode : UINT8 {
  kTftpNotDefined = 0,
  kTftpAccessViolation = 2,
  kTftpDiskFull = 3,
  kTftpIllegalOperation = 4,
  kTftpUnknownTransfer = 5,
  kTftpOptionRefused = 8,
};

constexpr UINT32 kTftpHeaderBytes = 4; /* opcode and block number, or opcode and error code */
constexpr UINT32 kTftpDefaultBlock = 512;
constexpr UINT32 kTftpSmallestBlock = 8; /* RFC 2348's range */
constexpr UINT32 kTftpLargestBlock = 65464;

/* A request's mode and the options this service knows; unknown options are
 * ignored, as RFC 2347 wants. */
struct TftpRequest {
  UINT16 opcode;
  bool octet; /* mode "octet", any case */
  bool hasBlockSize;
  UINT32 blockSize; /* as asked, when hasBlockSize */
  bool hasTransferSize;
  UINT32 transferSize; /* as given, when hasTransferSize */
};

enum class TftpParse : UINT8 { Ok, Malformed, BadOptionValue };

/* The opcode of `length` bytes at `packet`; 0 when shorter than one. */
UINT16 TftpOpcodeOf(const UINT8 *packet, UINT32 length);
/* The block number of a DATA or ACK packet of at least kTftpHeaderBytes. */
UINT16 TftpBlockOf(const UINT8 *packet);

/* A read or write request: opcode, file name, mode, then name/value pairs,
 * each NUL-terminated inside `length`. BadOptionValue when blksize or tsize
 * is not a decimal number that fits 32 bits. */
TftpParse TftpParseRequest(const UINT8 *packet, UINT32 length, TftpRequest *request);

/* Each builder returns the packet's length; `out` holds `room` bytes. */
UINT32 TftpBuildAck(UINT8 *out, UINT16 block);
/* The options accepted: blksize when `blockSize` is nonzero, tsize when
 * `hasTransferSize`. Needs at most kTftpLongestOack bytes. */
UINT32 TftpBuildOack(UINT8 *out, UINT32 blockSize, bool hasTransferSize, UINT32 transferSize);
constexpr UINT32 kTftpLongestOack = 2 + sizeof "blksize" + 6 + sizeof "tsize" + 11;
/* The message is cut to fit `room`; kTftpLongestMessage holds any of this
 * service's, its NUL included. */
constexpr UINT32 kTftpLongestMessage = 80;
UINT32 TftpBuildError(UINT8 *out, UINT32 room, UINT8 code, const char *message);

#endif
