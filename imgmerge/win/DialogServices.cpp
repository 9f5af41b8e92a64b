#include "DialogServices.h"

#include "platform/Utf16.h"
#include "winfw/FileDialog.h"
#include "winfw/Wnd.h"

LocalTime LocalClock::Now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

void DebuggerOutput::Write(const std::string& line) { OutputDebugStringW(Widen(line).c_str()); }

void DialogLogWindow::AppendAtEnd(int controlId, const std::string& text) {
    const CEdit field(GetDlgItem(dialog_, controlId));
    const int end = GetWindowTextLengthW(field.GetSafeHwnd());
    field.SetSel(end, end);
    field.ReplaceSel(Widen(text), false);
    const int newEnd = GetWindowTextLengthW(field.GetSafeHwnd());
    field.SetSel(newEnd, newEnd);
}

OverwriteAnswer MessageBoxQuestion::Ask(const char* caption, const char* text) {
    switch (MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(), MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES: return OverwriteAnswer::Yes;
    case IDNO: return OverwriteAnswer::No;
    default: return OverwriteAnswer::Cancel;
    }
}

std::string SaveDialogName::AskSaveName() { return Narrow(AskSaveFileName(L"*.BIN\0*.BIN\0")); }
