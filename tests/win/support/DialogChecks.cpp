#include "DialogChecks.h"

namespace wintest {

namespace {

void CheckGlyphsInSystemFont(LOGFONTW NONCLIENTMETRICSW::*which, const std::wstring &text, const std::string &what)
{
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  const HFONT font = CreateFontIndirectW(&(metrics.*which));
  CheckText(MissingGlyphsInFont(font, text), L"", what + " glyphs missing");
  DeleteObject(font);
}

}  // namespace

void CheckCodePage936()
{
  CheckEqual(GetACP(), 936u, "system code page");
}

void CheckCaption(HWND window, const std::wstring &caption, const std::string &name)
{
  CheckText(Text(window), caption, name + " caption");
  CheckGlyphsInSystemFont(&NONCLIENTMETRICSW::lfCaptionFont, caption, name + " caption");
}

void CheckMainWindowStyles(HWND dialog)
{
  const auto style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
  constexpr DWORD kWanted = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  Check((style & kWanted) == kWanted, "main dialog has caption, system menu and minimise box");
  Check((style & WS_MAXIMIZEBOX) == 0, "main dialog has no maximise box");
  Check((GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, "main dialog shows in the task bar");
}

void CheckSystemMenu(HWND dialog, const std::wstring &aboutEntry)
{
  const HMENU menu = GetSystemMenu(dialog, FALSE);
  if (!Check(menu != nullptr, "the system menu exists")) return;
  const int count = GetMenuItemCount(menu);
  if (!Check(count >= 3, "the system menu keeps its standard entries")) return;
  CheckEqual(GetMenuItemID(menu, count - 1), kAboutCommand, "last entry's command");
  wchar_t text[64] = {};
  GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION);
  CheckText(text, aboutEntry, "last entry's text");
  CheckGlyphsInSystemFont(&NONCLIENTMETRICSW::lfMenuFont, text, "About entry");
  MENUITEMINFOW item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_FTYPE;
  GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &item);
  Check((item.fType & MFT_SEPARATOR) != 0, "a separator before the About entry");
}

void CheckIcons(HWND dialog)
{
  const auto big = SendMessageW(dialog, WM_GETICON, ICON_BIG, 0);
  const auto small = SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0);
  Check(big != 0, "the dialog has a big icon");
  Check(small == big, "the small icon is the same icon");
  Check(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0) == big, "the drag icon is the dialog's icon");
}

void CheckMinimise(HWND dialog)
{
  RECT before{};
  GetWindowRect(dialog, &before);
  PostMessageW(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  if (!Check(WaitUntil([&] { return IsIconic(dialog) != FALSE; }), "the dialog minimises")) return;
  // Painting while minimised draws the icon.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Check(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0) != 0, "minimised, the dialog answers with its icon");
  PostMessageW(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
  Check(WaitUntil([&] { return !IsIconic(dialog); }), "the dialog restores");
  RECT after{};
  GetWindowRect(dialog, &after);
  Check(EqualRect(&before, &after) != FALSE, "restored, the dialog is where it was");
}

void CheckAboutBox(HWND dialog, const ExpectedAbout &want)
{
  PostMessageW(dialog, WM_SYSCOMMAND, kAboutCommand, 0);
  const HWND about =
      WaitForDialog(GetCurrentProcessId(), [&](HWND window) { return HasCaption(window, want.caption); });
  if (!Check(about != nullptr, "the About entry opens the About box")) return;
  Check(GetWindow(about, GW_OWNER) == dialog, "the About box belongs to the main dialog");
  CheckCaption(about, want.caption, "About box");
  CheckDialogSize(about, want.cx, want.cy, "About box");
  CheckControls(about, want.controls, "About box");
  Check(SendMessageW(GetWindow(about, GW_CHILD), STM_GETICON, 0, 0) != 0, "the About box shows the icon");
  SaveScreenshot(about, want.screenshot);
  Click(about, IDOK);
  Check(WaitUntil([&] { return !IsWindow(about); }), "OK closes the About box");
  Check(IsWindow(dialog) != FALSE, "the main dialog stays");
}

void CheckMainDialog(HWND dialog, const ExpectedMainDialog &want)
{
  CheckCodePage936();
  CheckCaption(dialog, want.caption, "main dialog");
  CheckMainWindowStyles(dialog);
  CheckDialogSize(dialog, want.cx, want.cy, "main dialog");
  CheckControls(dialog, want.controls, "main dialog");
  CheckSystemMenu(dialog, want.aboutEntry);
  CheckIcons(dialog);
  CheckMinimise(dialog);
  CheckAboutBox(dialog, want.about);
}

}  // namespace wintest
