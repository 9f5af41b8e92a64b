// A modal dialog from a template of the program's resources, whose messages
// reach the handlers that the derived class lists in its message map.
#pragma once

#include <windows.h>

#include "winfw/MessageMap.h"
#include "winfw/Wnd.h"

class CDialog : public CWnd {
 public:
  // Without a parent the dialog is owned by the application's main window,
  // else by the thread's active window.
  explicit CDialog(UINT templateId, CWnd *parent = nullptr);
  CDialog(const CDialog &) = delete;
  CDialog &operator=(const CDialog &) = delete;

  // Runs the dialog until it ends; its result, or -1 when it cannot be shown.
  INT_PTR DoModal();
  void EndDialog(INT_PTR result) const;

  template <class Control = CWnd>
  Control GetDlgItem(int id) const
  {
    return Control(::GetDlgItem(m_hWnd, id));
  }

 protected:
  // The base exchanges the controls' data once, into the controls.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(bool saveAndValidate);
  virtual winfw::MessageMap GetMessageMap() const;

  // Base handlers: leave the message to the dialog manager.
  void OnSysCommand(UINT commandId, LPARAM param);
  void OnPaint();
  // Enter, Escape and the close box end the dialog with IDOK or IDCANCEL.
  void OnOK();
  void OnCancel();

  // For a main dialog's system command: the About box for the About
  // entry's command (the system uses the low four bits), else the default.
  template <class AboutBox>
  void ShowAboutOrDefault(UINT commandId, LPARAM param, UINT aboutCommand)
  {
    if ((commandId & 0xFFF0) == aboutCommand) {
      AboutBox about;
      about.DoModal();
    } else {
      CDialog::OnSysCommand(commandId, param);
    }
  }

  // For a main dialog's painting: minimised, the background erased and the
  // icon in the middle of the client area; else the default painting.
  void PaintIconOrDefault(HICON icon);

  // Called from a handler: the dialog manager handles the message too.
  void Default() { defaultWanted_ = true; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  const winfw::MessageMapEntry *FindHandler(UINT message, WPARAM wParam) const;

  UINT templateId_;
  CWnd *parent_;
  bool defaultWanted_ = false;
};
