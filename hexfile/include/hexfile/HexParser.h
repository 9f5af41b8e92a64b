// Intel HEX text to a flat image: the one parser both PC tools share (the
// writer beside it is HexWriter.h).
//
// Records must follow one another exactly, each advance counting a CR LF
// line end; the placement of data and the size rules are set per tool by
// a HexLayout.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes two hexadecimal digits (either case), high nibble first.
// Returns false, leaving byte untouched, when either is not a digit.
bool HexPairToByte(char high, char low, uint8_t &byte);

struct HexLayout {
  // From 0x08000000 up, records are placed relative to the base address
  // (the first data record), so flash images start at offset 0.
  bool rebaseHighAddresses;
  // A record whose end offset lies beyond this fails the parse; 0: no limit.
  uint64_t recordLimit;
  // Bytes at offsets from here on are dropped (they still count in imageEnd).
  uint32_t areaSize;
};

enum class HexError : uint8_t {
  None,
  BadStartCode,  // no ':' where the record must begin
  // The same, where the line end stepped over was a LF alone: the file
  // uses LF line ends. The offset is that LF's.
  BareLineFeed,
  BadHexDigit,
  TruncatedRecord,  // the record's length runs past the end of the text
  BadChecksum,
  BadRecordType,
  NoEndRecord,  // the text ends before an end-of-file record
  BeyondLimit,
  BelowBase,  // a rebased record lies below the base address
};

struct HexResult {
  bool ok;
  uint64_t imageEnd;  // greatest end offset of any data record, unpadded
  bool hasBase;  // a data record was read (kept even when the parse fails later)
  uint32_t baseAddress;  // absolute address of the first data record
  HexError error;
  size_t errorOffset;  // text offset the error points at
  uint8_t recordType;  // type of the record that failed
};

// Parses the text into area, which the caller has zeroed. Reads nothing
// past text + length and writes nothing past area + layout.areaSize.
HexResult ParseHex(const char *text, size_t length, uint8_t *area, const HexLayout &layout);

// Where a parse fed piece by piece stands between pieces.
struct HexPieceState {
  HexResult result;
  bool done;  // result is final
  uint16_t upperLinear;
  uint16_t segment;
  size_t textOffset;  // offset in the whole text of the next piece's first byte
  // The next piece begins with the line end of the record before (0 or 2
  // bytes), kept so that a missing start code can tell what that line end was.
  size_t lineEndKept;
};

// Parses the whole records at the start of text, one piece of a longer text.
// Returns how many bytes were used; the caller passes the rest again at the
// start of the next piece (the last record's line end among them). With last
// set the piece ends the text, and the parse ends (done) either way. Error
// offsets count from the whole text.
size_t ParseHexPiece(const char *text, size_t length, bool last, uint8_t *area, const HexLayout &layout,
                     HexPieceState &state);

// A short English reason, for diagnostics.
const char *HexErrorText(HexError error);

struct TextPosition {
  size_t line;  // 1-based
  size_t column;  // 1-based, in bytes
};
TextPosition LocateOffset(const char *text, size_t length, size_t offset);
