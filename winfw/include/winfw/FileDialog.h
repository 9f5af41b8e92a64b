// The system's open and save dialogs, with no owner window, no options and
// the default title and folder. The filter is pairs of texts, each ended by
// a zero, with one more zero at the end. Cancelled, they give an empty name.
#pragma once

#include <string>

std::wstring AskOpenFileName(const wchar_t *filter);
std::wstring AskSaveFileName(const wchar_t *filter);
