// Bytes to Intel HEX text: the one writer, beside the parser (HexParser.h).
// Upper-case digits, CR LF line ends, as linkers write them and the parser
// requires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hexfile/HexRecord.h"

// Appends one record to text: ':', the length, the address and the type, the
// data, each byte as two upper-case digits, then the checksum that brings the
// record's bytes to a sum of 0 modulo 256, and lineEnd. length at most
// kHexLongestData. Any type, any line end: tests write records the parser
// refuses with it.
void AppendHexRecord(std::string &text, uint8_t type, uint16_t address, const uint8_t *data, size_t length,
                     const char *lineEnd = "\r\n");

// A HEX file's text from bytes at absolute addresses. Data records hold at
// most the record length (1 to kHexLongestData) and never cross a 64 KiB
// boundary; an extended linear address record goes before the first data
// record and wherever the address's upper 16 bits change. Addresses wrap
// round at 2^32.
class HexWriter {
 public:
  explicit HexWriter(size_t recordLength = 16);

  // The length bytes at address, in records.
  void Data(uint32_t address, const uint8_t *data, size_t length);
  // The end-of-file record: the text is whole.
  void End();

  const std::string &Text() const { return text_; }
  // Hands over the text written so far and goes on with none, for a file
  // written out in pieces; what the next record needs is kept.
  std::string Take();

 private:
  size_t recordLength_;
  bool upperWritten_ = false;
  uint16_t upper_ = 0;
  std::string text_;
};
