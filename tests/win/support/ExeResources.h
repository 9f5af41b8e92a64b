// Checks of what a shipped exe carries besides its dialogs' behaviour: the
// version block Explorer shows, the rights its manifest asks for, and the font
// each dialog template names (the tests substitute fonts, so a wrong one
// would not show on screen).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace wintest {

struct ExpectedVersion {
  WORD fileVersion[4];
  WORD productVersion[4];
  WORD language;  // with code page 1200 (Unicode): the one translation
  // Name and value in the string table of that translation.
  std::vector<std::pair<std::wstring, std::wstring>> strings;
};
void CheckVersionBlock(const std::wstring &exePath, const ExpectedVersion &want);

// The execution level the manifest (resource 1) requests, e.g. "asInvoker".
void CheckRequestedLevel(const std::wstring &exePath, const std::string &level);

// The typeface and point size dialog template `id` (an extended template) asks for.
void CheckDialogFont(const std::wstring &exePath, WORD id, const std::wstring &face, WORD points);

}  // namespace wintest
