#include "winfw/FileDialog.h"

#include <windows.h>
#include <commdlg.h>

namespace {

// Room for the longest path the system takes, not just MAX_PATH: a longer
// name would otherwise fail the dialog instead of coming back whole.
constexpr DWORD kNameCapacity = 32768;

template <typename Ask>
std::wstring AskFileName(const wchar_t *filter, Ask ask)
{
  std::wstring name(kNameCapacity, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof(request);
  request.lpstrFilter = filter;
  request.nFilterIndex = 1;
  request.lpstrFile = &name[0];
  request.nMaxFile = kNameCapacity;
  if (!ask(&request)) return std::wstring();
  name.resize(wcsnlen(name.c_str(), kNameCapacity));
  return name;
}

}  // namespace

std::wstring AskOpenFileName(const wchar_t *filter)
{
  return AskFileName(filter, GetOpenFileNameW);
}

std::wstring AskSaveFileName(const wchar_t *filter)
{
  return AskFileName(filter, GetSaveFileNameW);
}
