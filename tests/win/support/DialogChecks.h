// Checks that both tools' in-process tests make of their dialogs: the code
// page, caption and window styles, the system menu's About entry, the icons,
// the About box, and the run of a dialog class with a probe beside it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Layout.h"
#include "WinTest.h"

namespace wintest {

constexpr UINT kAboutCommand = 0x10;

void CheckCodePage936();
// The caption's text, and its glyphs in the caption font.
void CheckCaption(HWND window, const std::wstring &caption, const std::string &name);
// Caption, system menu and minimise box, no maximise box, in the task bar.
void CheckMainWindowStyles(HWND dialog);
// After the standard entries: a separator and the About entry.
void CheckSystemMenu(HWND dialog, const std::wstring &aboutEntry);
// Big and small icon set, and the same icon for dragging.
void CheckIcons(HWND dialog);
// Minimised, the window is painted (with its icon) and keeps answering;
// restored, it is whole again.
void CheckMinimise(HWND dialog);

struct ExpectedAbout {
  std::wstring caption;
  int cx, cy;
  std::vector<ExpectedControl> controls;
  std::wstring screenshot;
};
// Opens the About box from the system menu, checks it and closes it with OK.
void CheckAboutBox(HWND dialog, const ExpectedAbout &about);

struct ExpectedMainDialog {
  std::wstring caption;
  int cx, cy;
  std::vector<ExpectedControl> controls;
  std::wstring aboutEntry;
  ExpectedAbout about;
};
// All of the above for a tool's main dialog, in a code-page 936 system.
void CheckMainDialog(HWND dialog, const ExpectedMainDialog &want);

// Runs the dialog modally on this thread while the probe, on its own
// thread, checks it once it shows and then ends it with Cancel.
template <class Dialog>
int RunWithProbe(int mainControlId, const std::function<void(HWND)> &probe)
{
  struct Context {
    int controlId;
    const std::function<void(HWND)> *probe;
  } context{mainControlId, &probe};
  const auto run = [](void *parameter) -> DWORD {
    const auto *self = static_cast<Context *>(parameter);
    const int id = self->controlId;
    const HWND dialog = WaitForDialog(GetCurrentProcessId(), [id](HWND window) { return HasChild(window, id); });
    if (!Check(dialog != nullptr, "the main dialog shows")) return 0;
    (*self->probe)(dialog);
    // Escape ends the dialog through the base class.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  };
  const HANDLE thread = CreateThread(nullptr, 0, run, &context, 0, nullptr);
  Dialog dialog;
  CheckEqual(static_cast<long long>(dialog.DoModal()), static_cast<long long>(IDCANCEL), "the dialog ends with Cancel");
  Check(WaitForSingleObject(thread, kWaitMs) == WAIT_OBJECT_0, "the probe ends");
  CloseHandle(thread);
  return Finish();
}

}  // namespace wintest
