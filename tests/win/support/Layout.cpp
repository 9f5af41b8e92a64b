#include "Layout.h"

#include "WinTest.h"

namespace wintest {

namespace {

std::wstring ClassOf(HWND window)
{
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Dialog units to pixels, each number on its own as the dialog manager maps them.
RECT ToPixels(HWND dialog, int x, int y, int cx, int cy)
{
  RECT rect{x, y, cx, cy};
  MapDialogRect(dialog, &rect);
  return rect;
}

void CheckControl(HWND dialog, HWND control, const ExpectedControl &want, const std::string &name)
{
  CheckText(ClassOf(control), want.kind, name + " kind");
  if (want.id != -1) CheckEqual(GetDlgCtrlID(control), want.id, name + " id");

  RECT window{};
  GetWindowRect(control, &window);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&window), 2);
  const RECT pixels = ToPixels(dialog, want.x, want.y, want.cx, want.cy);
  CheckEqual(window.left, pixels.left, name + " x");
  CheckEqual(window.top, pixels.top, name + " y");
  if (want.extent != Extent::PositionOnly) {
    CheckEqual(window.right - window.left, pixels.right, name + " width");
    if (want.extent == Extent::Full) CheckEqual(window.bottom - window.top, pixels.bottom, name + " height");
  }

  const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  Check((style & want.stylesOn) == want.stylesOn, name + " has its styles");
  Check((style & want.stylesOff) == 0, name + " lacks the styles it must not have");

  if (want.text) {
    const std::wstring text = Text(control);
    CheckText(text, want.text, name + " text");
    CheckText(MissingGlyphs(control, text), L"", name + " glyphs missing");
    Check(FitsOneLine(control, text), name + " text fits its control");
  }
}

}  // namespace

void CheckControls(HWND dialog, const std::vector<ExpectedControl> &expected, const std::string &dialogName)
{
  std::vector<HWND> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    controls.push_back(child);
  }
  if (!CheckEqual(controls.size(), expected.size(), dialogName + " control count")) return;
  for (size_t i = 0; i < expected.size(); ++i) {
    CheckControl(dialog, controls[i], expected[i], dialogName + " control " + std::to_string(i + 1));
  }
}

void CheckDialogSize(HWND dialog, int cx, int cy, const std::string &dialogName)
{
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT want = ToPixels(dialog, 0, 0, cx, cy);
  CheckEqual(client.right, want.right, dialogName + " client width");
  CheckEqual(client.bottom, want.bottom, dialogName + " client height");
}

}  // namespace wintest
