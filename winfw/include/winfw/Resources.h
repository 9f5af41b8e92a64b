// Resources of the running program (strings, icons), read from its own exe.
#pragma once

#include <windows.h>

#include <string>

std::wstring LoadResourceString(UINT id);
HICON LoadAppIcon(UINT id);
