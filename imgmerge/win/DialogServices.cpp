#include "DialogServices.h"

#include "platform/Utf16.h"
#include "winfw/FileDialog.h"
#include "winfw/Wnd.h"

size_t SystemCodePageWidth(uint32_t codePoint)
{
  wchar_t units[2] = {static_cast<wchar_t>(codePoint), 0};
  int count = 1;
  if (codePoint >= 0x10000) {
    const uint32_t offset = codePoint - 0x10000;
    units[0] = static_cast<wchar_t>(0xD800 + (offset >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
    count = 2;
  }
  // What a narrow conversion would make of it: a missing character is '?'.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, units, count, nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? static_cast<size_t>(bytes) : 1;
}

LocalTime LocalClock::Now()
{
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

void DebuggerOutput::Write(const std::string &line)
{
  OutputDebugStringW(Widen(line).c_str());
}

void DialogLogWindow::AppendAtEnd(int controlId, const std::string &text)
{
  const CEdit field(GetDlgItem(dialog_, controlId));
  const int end = GetWindowTextLengthW(field.GetSafeHwnd());
  field.SetSel(end, end);
  field.ReplaceSel(Widen(text), false);
  const int newEnd = GetWindowTextLengthW(field.GetSafeHwnd());
  field.SetSel(newEnd, newEnd);
}

OverwriteAnswer MessageBoxQuestion::Ask(const char *caption, const char *text)
{
  switch (MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(), MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
      return OverwriteAnswer::Yes;
    case IDNO:
      return OverwriteAnswer::No;
    default:
      return OverwriteAnswer::Cancel;
  }
}

std::string SaveDialogName::AskSaveName()
{
  return Narrow(AskSaveFileName(L"*.BIN\0*.BIN\0"));
}
