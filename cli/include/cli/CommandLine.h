// What the kit's command lines share: exit statuses, usage errors and
// failure lines with the file layer's reason.
#pragma once

#include <cstdio>
#include <string>

#include "platform/FileError.h"

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Standard error is unbuffered: whatever is pending on standard output goes
// first, so the lines keep their order under 2>&1.
inline void ErrorLine(const std::string &line)
{
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
}

inline int UsageError(const char *program, const std::string &message)
{
  ErrorLine(std::string(program) + ": " + message + "; try '" + program + " --help'");
  return kExitUsage;
}

// "text: reason" when the file layer failed, else the text alone.
inline std::string WithReason(const std::string &text, const FileError &error)
{
  return error.failed() ? text + ": " + error.Text() : text;
}
