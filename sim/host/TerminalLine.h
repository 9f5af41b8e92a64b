// UART1's bytes on standard output a line at a time: one write per line, not
// per character, keeps the firmware's printing short.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

struct TerminalLine {
  char bytes[256];
  std::size_t length;
};

// Writes what the line holds so far.
void FlushTerminal(TerminalLine &line);

// A UART sink (the context is the TerminalLine): collects a byte, writes the
// line at its end or when full.
void ToTerminal(std::uint8_t byte, void *context);

}  // namespace sim
