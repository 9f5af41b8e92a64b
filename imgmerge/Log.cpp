#include "imgmerge/Log.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr char kLineEnd[] = "\r\n";
// One unit below the longest text that still fits, so a cut text plus its newline comes to
// kAppendBufferSize - 1.
constexpr size_t kCutLength = kAppendBufferSize - 2;

// Length in bytes of the well-formed UTF-8 character at text[at], or 0.
size_t CharacterAt(const std::string &text, size_t at, uint32_t &codePoint)
{
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || length > text.size() - at) return 0;
  codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  return overlong || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

// Bytes of the longest prefix of text that takes at most maxUnits in the
// code page; whole characters only.
size_t PrefixWithin(const std::string &text, size_t maxUnits, CodePageWidth width)
{
  size_t bytes = 0;
  size_t units = 0;
  while (bytes < text.size()) {
    uint32_t codePoint = 0;
    const size_t length = CharacterAt(text, bytes, codePoint);
    // A stray byte passes through as one byte.
    units += length == 0 ? 1 : width(codePoint);
    if (units > maxUnits) break;
    bytes += length == 0 ? 1 : length;
  }
  return bytes;
}

std::string FormatV(const char *format, va_list arguments)
{
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

size_t Utf8Width(uint32_t codePoint)
{
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

void AppendLogText(LogWindow &window, int controlId, const std::string &text, CodePageWidth width)
{
  const bool fits = PrefixWithin(text, kAppendBufferSize - 1, width) == text.size();
  std::string shown = fits ? text : text.substr(0, PrefixWithin(text, kCutLength, width)) + "\n";
  if (!shown.empty() && shown.back() != '\n') shown += kLineEnd;
  window.AppendAtEnd(controlId, shown);
}

void Log::LogMessage(const char *format, ...)
{
  const LocalTime now = clock_.Now();
  const unsigned number = lineNumber_++;

  char head[64];
  const int headLength = std::snprintf(head, sizeof head, "%04u#%02d:%02d:%02d:%03d>> ", number, now.hour, now.minute,
                                       now.second, now.millisecond);
  std::string line(head, static_cast<size_t>(headLength));

  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatV(format, arguments);
  va_end(arguments);
  // The head is ASCII: its bytes are its characters.
  const size_t room = kMaxLogLineLength - line.size() - (sizeof kLineEnd - 1);
  line.append(message, 0, PrefixWithin(message, room, width_));
  line += kLineEnd;

  if (debugOutput_) debugOutput_->Write(line);
  if (window_) AppendLogText(*window_, kLogControlId, line, width_);
}
