#include "winfw/Resources.h"

std::wstring LoadResourceString(UINT id)
{
  // With no buffer, LoadStringW hands out the resource's own read-only text.
  const wchar_t *text = nullptr;
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

HICON LoadAppIcon(UINT id)
{
  return ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}
