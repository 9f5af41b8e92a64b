#include "TerminalLine.h"

#include <unistd.h>

namespace sim {

void FlushTerminal(TerminalLine &line)
{
  [[maybe_unused]] ssize_t n = write(1, line.bytes, line.length);
  line.length = 0;
}

void ToTerminal(std::uint8_t byte, void *context)
{
  TerminalLine &line = *static_cast<TerminalLine *>(context);
  line.bytes[line.length++] = static_cast<char>(byte);
  if (byte == '\n' || line.length == sizeof line.bytes) FlushTerminal(line);
}

}  // namespace sim
