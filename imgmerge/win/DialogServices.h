// What the assembler's core needs of Windows, for the dialog: the local
// clock, the debugger output, the log field, the overwrite question and the
// save dialog.
#pragma once

#include <windows.h>

#include "imgmerge/HexToBin.h"
#include "imgmerge/ImageMerge.h"
#include "imgmerge/Log.h"

// Bytes a character takes in the system code page, where the log counts.
size_t SystemCodePageWidth(uint32_t codePoint);

class LocalClock final : public LogClock {
 public:
  LocalTime Now() override;
};

class DebuggerOutput final : public DebugOutput {
 public:
  void Write(const std::string &line) override;
};

// The edit controls of one dialog window.
class DialogLogWindow final : public LogWindow {
 public:
  explicit DialogLogWindow(HWND dialog) : dialog_(dialog) {}
  void AppendAtEnd(int controlId, const std::string &text) override;

 private:
  HWND dialog_;
};

// A warning box with Yes, No and Cancel, with no owner window.
class MessageBoxQuestion final : public OverwriteQuestion {
 public:
  OverwriteAnswer Ask(const char *caption, const char *text) override;
};

// The save dialog with the one filter "*.BIN".
class SaveDialogName final : public SaveNameQuestion {
 public:
  std::string AskSaveName() override;
};
