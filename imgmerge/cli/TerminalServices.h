// What the dialog's windows and message boxes are to the command line:
// the local clock, stderr as debugger output, stdout as the log window,
// the terminal (or a fixed answer) for the questions.
#pragma once

#include <string>

#include "imgmerge/HexToBin.h"
#include "imgmerge/ImageMerge.h"
#include "imgmerge/Log.h"

class SystemClock final : public LogClock {
 public:
  LocalTime Now() override;
};

class StderrDebugOutput final : public DebugOutput {
 public:
  void Write(const std::string &line) override;
};

// Prints each appended text at once, with LF line ends.
class StdoutLogWindow final : public LogWindow {
 public:
  void AppendAtEnd(int controlId, const std::string &text) override;
};

enum class OverwritePolicy { Ask, Yes, No, Cancel };

// Ask: asks on the terminal when standard input is one, else answers Cancel.
class TerminalOverwriteQuestion final : public OverwriteQuestion {
 public:
  explicit TerminalOverwriteQuestion(OverwritePolicy policy) : policy_(policy) {}
  OverwriteAnswer Ask(const char *caption, const char *text) override;

 private:
  OverwritePolicy policy_;
};

class FixedSaveName final : public SaveNameQuestion {
 public:
  explicit FixedSaveName(std::string name) : name_(std::move(name)) {}
  std::string AskSaveName() override { return name_; }

 private:
  std::string name_;
};
