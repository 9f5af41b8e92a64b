/* The network configuration record a programmer writes at the start of the
 * flash's Lib slot: marker, addresses, MAC and checksum, 28 bytes of
 * little-endian words. Its place, its defaults, its parser and its writer
 * (for the board and the tools that make a device's record) are all here;
 * the caller says where the bytes are. Valid as C and C++. */
#ifndef NETCONFIG_H
#define NETCONFIG_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The records' place in flash: the start of the Lib slot (LIB_SLOT in
 * zm740-slots.ld, which a test holds to this). The secret's extension
 * (IsnSecretRecord.h) and the sample's services' record follow it. */
#define NET_CONFIG_RECORD_ADDRESS 0x00070000UL

#define NET_CONFIG_RECORD_BYTES 28
/* Word 0: the bytes 5A 33 43 46 read as a little-endian word. */
#define NET_CONFIG_MARKER 0x4643335AUL

/* Byte offsets in the record. */
#define NET_CONFIG_AT_IP       4
#define NET_CONFIG_AT_MASK     8
#define NET_CONFIG_AT_GATEWAY  12
#define NET_CONFIG_AT_MAC      16
#define NET_CONFIG_AT_CHECKSUM 24

/* Where the settings came from. Plain constants, not an enum: the result is
 * one byte on every target. */
#define NET_CONFIG_FROM_RECORD  0
#define NET_CONFIG_ERASED       1 /* every byte 0xFF: no record written */
#define NET_CONFIG_BAD_MARKER   2
#define NET_CONFIG_BAD_CHECKSUM 3

typedef struct {
  UINT8 Ip[4]; /* network order, as written A.B.C.D */
  UINT8 Mask[4];
  UINT8 Gateway[4];
  UINT8 Mac[6];
} NetConfig;

/* What a device without a record runs with: 192.168.1.200, 255.255.255.0,
 * 192.168.1.1, 02:00:5A:4D:07:40. */
extern const NetConfig NetConfigDefaults;

/* Reads the NET_CONFIG_RECORD_BYTES bytes at `record` (any alignment). A
 * record whose marker and checksum (bitwise NOT of the 32-bit sum of words
 * 0-5) hold is copied into *config and gives NET_CONFIG_FROM_RECORD; anything
 * else fills *config with NetConfigDefaults and gives the reason. Bytes 22-23
 * are not looked at. Writes only *config. Anywhere. */
UINT8 NetConfigParse(const UINT8 *record, NetConfig *config);

/* Writes the NET_CONFIG_RECORD_BYTES bytes of the record holding *config at
 * `record` (any alignment): marker, fields, bytes 22-23 zero, checksum.
 * NetConfigParse gives *config back. Anywhere. */
void NetConfigWrite(UINT8 *record, const NetConfig *config);

/* A short text for a NetConfigParse result ("record", "no record (erased)",
 * ...), never null. Anywhere. */
const char *NetConfigSourceText(UINT8 source);

#ifdef __cplusplus
}
#endif

#endif
