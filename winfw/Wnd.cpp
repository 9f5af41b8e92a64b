#include "winfw/Wnd.h"

#include "winfw/Resources.h"

void CWnd::SetWindowText(const std::wstring &text) const
{
  ::SetWindowTextW(m_hWnd, text.c_str());
}

std::wstring CWnd::GetWindowText() const
{
  const int length = ::GetWindowTextLengthW(m_hWnd);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(m_hWnd, &text[0], length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

void CWnd::EnableWindow(bool enable) const
{
  ::EnableWindow(m_hWnd, enable ? TRUE : FALSE);
}

bool CWnd::IsIconic() const
{
  return ::IsIconic(m_hWnd) != FALSE;
}

void CWnd::SetIcon(HICON icon, bool big) const
{
  SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

RECT CWnd::GetClientRect() const
{
  RECT rect{};
  ::GetClientRect(m_hWnd, &rect);
  return rect;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::AppendSystemMenuEntry(UINT stringId, UINT commandId) const
{
  const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  const std::wstring text = LoadResourceString(stringId);
  if (text.empty()) return;
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, commandId, text.c_str());
}

void CEdit::SetSel(int start, int end) const
{
  SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  SendMessage(EM_SCROLLCARET);
}

void CEdit::ReplaceSel(const std::wstring &text, bool canUndo) const
{
  SendMessage(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void CEdit::SetLimitText(UINT limit) const
{
  SendMessage(EM_SETLIMITTEXT, limit);
}

int CComboBox::AddString(const std::wstring &text) const
{
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

int CComboBox::SetCurSel(int index) const
{
  return static_cast<int>(SendMessage(CB_SETCURSEL, index));
}

int CComboBox::GetCurSel() const
{
  return static_cast<int>(SendMessage(CB_GETCURSEL));
}

int CButton::GetCheck() const
{
  return static_cast<int>(SendMessage(BM_GETCHECK));
}
