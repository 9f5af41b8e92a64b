// Windows and controls as small value types over their handles: a lookup by
// id hands out a fresh one, nothing is owned or destroyed through them.
#pragma once

#include <windows.h>

#include <string>

class CWnd {
 public:
  CWnd() = default;
  explicit CWnd(HWND handle) : m_hWnd(handle) {}
  virtual ~CWnd() = default;
  CWnd(const CWnd &) = default;
  CWnd &operator=(const CWnd &) = default;

  HWND GetSafeHwnd() const { return m_hWnd; }

  void SetWindowText(const std::wstring &text) const;
  std::wstring GetWindowText() const;  // the whole text, however long
  void EnableWindow(bool enable) const;
  bool IsIconic() const;
  void SetIcon(HICON icon, bool big) const;
  RECT GetClientRect() const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // A separator and a command entry at the end of the system menu, when
  // there is one and the string resource is not empty.
  void AppendSystemMenuEntry(UINT stringId, UINT commandId) const;

 protected:
  HWND m_hWnd = nullptr;
};

class CEdit : public CWnd {
 public:
  using CWnd::CWnd;
  // Selects the range and scrolls the caret into view.
  void SetSel(int start, int end) const;
  void ReplaceSel(const std::wstring &text, bool canUndo) const;
  void SetLimitText(UINT limit) const;
};

class CComboBox : public CWnd {
 public:
  using CWnd::CWnd;
  int AddString(const std::wstring &text) const;
  int SetCurSel(int index) const;
  int GetCurSel() const;
};

class CButton : public CWnd {
 public:
  using CWnd::CWnd;
  int GetCheck() const;
};
