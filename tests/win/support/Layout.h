// Checks a dialog's controls against the template's table, control by
// control in template order: kind, id, position and size in dialog units,
// text byte for byte, styles, and glyphs for every character in its font.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

// What of the size a control keeps: a combo box's height is its closed
// height, an icon takes the icon's size.
enum class Extent { Full, NoHeight, PositionOnly };

struct ExpectedControl {
  const wchar_t *kind;  // window class
  int id;  // -1: no id of its own
  int x, y, cx, cy;  // dialog units
  const wchar_t *text;  // null: not a text control
  DWORD stylesOn = 0;
  DWORD stylesOff = 0;
  Extent extent = Extent::Full;
};

void CheckControls(HWND dialog, const std::vector<ExpectedControl> &expected, const std::string &dialogName);
// The client area has the template's size.
void CheckDialogSize(HWND dialog, int cx, int cy, const std::string &dialogName);

}  // namespace wintest
