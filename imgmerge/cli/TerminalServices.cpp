#include "TerminalServices.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

LocalTime SystemClock::Now()
{
  using namespace std::chrono;
  const system_clock::time_point now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millisecond = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return LocalTime{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millisecond)};
}

void StderrDebugOutput::Write(const std::string &line)
{
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void StdoutLogWindow::AppendAtEnd(int, const std::string &text)
{
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown += text[i];
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
}

OverwriteAnswer TerminalOverwriteQuestion::Ask(const char *caption, const char *text)
{
  switch (policy_) {
    case OverwritePolicy::Yes:
      return OverwriteAnswer::Yes;
    case OverwritePolicy::No:
      return OverwriteAnswer::No;
    case OverwritePolicy::Cancel:
      return OverwriteAnswer::Cancel;
    case OverwritePolicy::Ask:
      break;
  }
  if (!::isatty(STDIN_FILENO)) return OverwriteAnswer::Cancel;
  std::fprintf(stderr, "%s: %s[y]es, [n]o, [c]ancel? ", caption, text);
  std::fflush(stderr);
  char answer[64];
  if (!std::fgets(answer, sizeof answer, stdin)) return OverwriteAnswer::Cancel;
  switch (answer[0]) {
    case 'y':
    case 'Y':
      return OverwriteAnswer::Yes;
    case 'n':
    case 'N':
      return OverwriteAnswer::No;
    default:
      return OverwriteAnswer::Cancel;
  }
}
