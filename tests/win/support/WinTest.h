// What the dialog tests under wine share: checks with a pass/fail tally,
// finding and driving dialogs by message, files, and screenshots.
// Every wait is bounded; a hung program fails the check instead of the run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Tally -------------------------------------------------------------------
bool Check(bool ok, const std::string &what);
bool CheckText(const std::wstring &actual, const std::wstring &expected, const std::string &what);
template <typename T>
bool CheckEqual(const T &actual, const T &expected, const std::string &what)
{
  return Check(actual == expected,
               what + " (got " + std::to_string(actual) + ", want " + std::to_string(expected) + ")");
}
// Prints "N passed, N failed"; the exit code for main.
int Finish();

std::string Utf8(const std::wstring &text);

// Waiting -----------------------------------------------------------------
constexpr DWORD kWaitMs = 15000;
// Polls until the condition holds or the time is up; whether it held.
bool WaitUntil(const std::function<bool()> &condition, DWORD limitMs = kWaitMs);

// Windows -----------------------------------------------------------------
using WindowTest = std::function<bool(HWND)>;
// A visible top-level dialog (#32770) of the process that passes the test.
HWND FindDialog(DWORD processId, const WindowTest &test);
HWND WaitForDialog(DWORD processId, const WindowTest &test);
bool HasChild(HWND dialog, int id);
bool HasCaption(HWND window, const std::wstring &caption);

std::wstring Text(HWND window);
std::wstring ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::wstring &text);
LRESULT SendItem(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Posted: the button's handler may run a modal dialog of its own.
void Click(HWND dialog, int id);
bool WaitForItemText(HWND dialog, int id, const std::wstring &expected);
std::wstring ComboSelection(HWND dialog, int id);

// The common open or save dialog of the process: types the name and presses
// OK, or presses Cancel when the name is empty. Returns whether one was found.
bool AnswerFileDialog(DWORD processId, const std::wstring &name);
// A message box of the process with this caption: presses the button.
bool AnswerMessageBox(DWORD processId, const std::wstring &caption, int buttonId);

// Programs ----------------------------------------------------------------
// With Listen, the program runs under a debugger of ours (a thread of its
// own) that keeps every string the program sends to the debugger output.
enum class DebugOutputs : uint8_t { Ignore, Listen };

class Program {
 public:
  explicit Program(const std::wstring &exePath, DebugOutputs debugOutputs = DebugOutputs::Ignore);
  ~Program();  // ends the program if it still runs
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  bool Started() const { return info_.hProcess != nullptr; }
  DWORD Id() const { return info_.dwProcessId; }
  // Waits for the program to end; its exit code, or -1 if it does not end.
  int WaitForExit();
  std::vector<std::wstring> DebugStrings() const;

 private:
  void Launch(DWORD flags);
  static DWORD WINAPI Debug(void *self);
  void KeepDebugString(const DEBUG_EVENT &event);

  std::wstring exePath_;
  PROCESS_INFORMATION info_{};
  HANDLE debugger_ = nullptr;
  HANDLE launched_ = nullptr;
  mutable CRITICAL_SECTION lock_;
  std::vector<std::wstring> debugStrings_;
};

// Files -------------------------------------------------------------------
std::wstring JoinPath(const std::wstring &folder, const std::wstring &name);
// A new, empty folder under the temporary folder.
std::wstring MakeTempFolder(const std::wstring &name);
bool MakeFolder(const std::wstring &path);
bool WriteBytes(const std::wstring &path, const std::string &bytes);
bool ReadBytes(const std::wstring &path, std::string &bytes);
bool FileExists(const std::wstring &path);
// The \\?\ form, for paths of MAX_PATH characters and more.
std::wstring LongPath(const std::wstring &path);

// Screenshots ---------------------------------------------------------------
// Saves the window as NAME.bmp into the folder named by ZM740_SHOTS, if set.
void SaveScreenshot(HWND window, const std::wstring &name);

// Fonts -------------------------------------------------------------------
// Characters of the text that the window's font has no glyph for.
std::wstring MissingGlyphs(HWND window, const std::wstring &text);
std::wstring MissingGlyphsInFont(HFONT font, const std::wstring &text);
// Whether the text, on one line in the window's font, fits the window's width.
bool FitsOneLine(HWND window, const std::wstring &text);

}  // namespace wintest
