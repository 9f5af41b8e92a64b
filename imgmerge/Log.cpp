#include "imgmerge/Log.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kCutLength = kAppendBufferSize - 2;

// The longest prefix of text within maxBytes that does not split a UTF-8 character.
std::string Utf8Prefix(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string FormatV(const char* format, va_list arguments) {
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

void AppendLogText(LogWindow& window, int controlId, const std::string& text) {
    std::string shown = text.size() >= kAppendBufferSize ? Utf8Prefix(text, kCutLength) + "\n" : text;
    if (!shown.empty() && shown.back() != '\n') shown += kLineEnd;
    window.AppendAtEnd(controlId, shown);
}

void Log::LogMessage(const char* format, ...) {
    const LocalTime now = clock_.Now();
    const unsigned number = lineNumber_++;

    char head[64];
    const int headLength = std::snprintf(head, sizeof head, "%04u#%02d:%02d:%02d:%03d>> ", number, now.hour,
                                         now.minute, now.second, now.millisecond);
    std::string line(head, static_cast<size_t>(headLength));

    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatV(format, arguments);
    va_end(arguments);
    line += Utf8Prefix(message, kMaxLogLineLength - line.size() - (sizeof kLineEnd - 1));
    line += kLineEnd;

    if (debugOutput_) debugOutput_->Write(line);
    if (window_) AppendLogText(*window_, kLogControlId, line);
}
