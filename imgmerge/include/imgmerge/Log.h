// The assembler's one reporting channel: numbered, time-stamped lines to
// the debugger output and to the log field of the main window.
//
// The clock, the debugger output and the window are injected, so the same
// log serves the dialog, the command line and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__GNUC__)
#define IMGMERGE_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define IMGMERGE_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

struct LocalTime {
  int hour;
  int minute;
  int second;
  int millisecond;
};

class LogClock {
 public:
  virtual ~LogClock() = default;
  virtual LocalTime Now() = 0;
};

// Where a debugger would listen; it receives every whole line.
class DebugOutput {
 public:
  virtual ~DebugOutput() = default;
  virtual void Write(const std::string &line) = 0;
};

// A window with edit controls that text can be appended to.
class LogWindow {
 public:
  virtual ~LogWindow() = default;
  // Adds text at the end of the control, keeping its newest line in view.
  virtual void AppendAtEnd(int controlId, const std::string &text) = 0;
};

// Bytes one character takes in the system code page: the unit the log's
// limits count in. Texts are UTF-8 here, which is the system code page on
// Linux; the Windows dialog measures in its own code page instead.
using CodePageWidth = size_t (*)(uint32_t codePoint);
size_t Utf8Width(uint32_t codePoint);

constexpr int kLogControlId = 1011;
// Longest line, line end included.
constexpr size_t kMaxLogLineLength = 10239;
// The append buffer: longer texts are cut to 510 characters and a line feed.
constexpr size_t kAppendBufferSize = 512;

// Appends text to a control; "%" is an ordinary character here.
void AppendLogText(LogWindow &window, int controlId, const std::string &text, CodePageWidth width = Utf8Width);

class Log {
 public:
  // debugOutput may be null: lines then reach no debugger.
  Log(LogClock &clock, DebugOutput *debugOutput, CodePageWidth width = Utf8Width)
      : clock_(clock), debugOutput_(debugOutput), width_(width)
  {
  }

  // Until a window is set, lines go to the debugger output alone.
  void SetWindow(LogWindow *window) { window_ = window; }

  void LogMessage(const char *format, ...) IMGMERGE_PRINTF_FORMAT(2, 3);

 private:
  LogClock &clock_;
  DebugOutput *debugOutput_;
  CodePageWidth width_;
  LogWindow *window_ = nullptr;
  // Never reset: clearing the window's text does not restart the numbering.
  unsigned lineNumber_ = 0;
};
