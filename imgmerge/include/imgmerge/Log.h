// The assembler's one reporting channel: numbered, time-stamped lines to
// the debugger output and to the log field of the main window.
//
// The clock, the debugger output and the window are injected, so the same
// log serves the dialog, the command line and tests.
#pragma once

#include <cstddef>
#include <string>

#if defined(__GNUC__)
#define IMGMERGE_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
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
    virtual void Write(const std::string& line) = 0;
};

// A window with edit controls that text can be appended to.
class LogWindow {
public:
    virtual ~LogWindow() = default;
    // Adds text at the end of the control, keeping its newest line in view.
    virtual void AppendAtEnd(int controlId, const std::string& text) = 0;
};

constexpr int kLogControlId = 1011;
// Longest line, line end included.
constexpr size_t kMaxLogLineLength = 10239;
// The append buffer: longer texts are cut to 510 bytes and a line feed.
constexpr size_t kAppendBufferSize = 512;

// Appends text to a control; "%" is an ordinary character here.
void AppendLogText(LogWindow& window, int controlId, const std::string& text);

class Log {
public:
    // debugOutput may be null: lines then reach no debugger.
    Log(LogClock& clock, DebugOutput* debugOutput) : clock_(clock), debugOutput_(debugOutput) {}

    // Until a window is set, lines go to the debugger output alone.
    void SetWindow(LogWindow* window) { window_ = window; }

    void LogMessage(const char* format, ...) IMGMERGE_PRINTF_FORMAT(2, 3);

private:
    LogClock& clock_;
    DebugOutput* debugOutput_;
    LogWindow* window_ = nullptr;
    // Never reset: clearing the window's text does not restart the numbering.
    unsigned lineNumber_ = 0;
};
