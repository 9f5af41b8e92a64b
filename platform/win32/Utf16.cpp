#include "platform/Utf16.h"

#include <windows.h>

bool Utf8ToUtf16(const std::string &utf8, std::wstring &utf16)
{
  utf16.clear();
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  utf16.resize(static_cast<size_t>(needed));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &utf16[0], needed) == needed;
}

bool Utf16ToUtf8(const std::wstring &utf16, std::string &utf8)
{
  utf8.clear();
  if (utf16.empty()) return true;
  const int size = static_cast<int>(utf16.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  utf8.resize(static_cast<size_t>(needed));
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, &utf8[0], needed, nullptr, nullptr) ==
         needed;
}

std::wstring Widen(const std::string &utf8)
{
  std::wstring utf16;
  return Utf8ToUtf16(utf8, utf16) ? utf16 : std::wstring();
}

std::string Narrow(const std::wstring &utf16)
{
  std::string utf8;
  return Utf16ToUtf8(utf16, utf8) ? utf8 : std::string();
}
