#include "winfw/Dialog.h"

#include "winfw/WinApp.h"

CDialog::CDialog(UINT templateId, CWnd *parent) : templateId_(templateId), parent_(parent) {}

INT_PTR CDialog::DoModal()
{
  HWND owner = parent_ ? parent_->GetSafeHwnd() : nullptr;
  const CWinApp *app = CWinApp::Current();
  if (!owner && app && app->m_pMainWnd && app->m_pMainWnd != this) owner = app->m_pMainWnd->GetSafeHwnd();
  if (!owner) owner = ::GetActiveWindow();
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(INT_PTR result) const
{
  ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog()
{
  DoDataExchange(false);
  return TRUE;
}

void CDialog::DoDataExchange(bool) {}

winfw::MessageMap CDialog::GetMessageMap() const
{
  static const winfw::MessageMapEntry entries[] = {
      winfw::OnClicked<CDialog, &CDialog::OnOK>(IDOK),
      winfw::OnClicked<CDialog, &CDialog::OnCancel>(IDCANCEL),
  };
  return winfw::MessageMap(entries);
}

// The derived class's map first, then the base's own.
const winfw::MessageMapEntry *CDialog::FindHandler(UINT message, WPARAM wParam) const
{
  const winfw::MessageMapEntry *entry = GetMessageMap().Find(message, wParam);
  return entry ? entry : CDialog::GetMessageMap().Find(message, wParam);
}

void CDialog::OnOK()
{
  EndDialog(IDOK);
}

void CDialog::OnCancel()
{
  EndDialog(IDCANCEL);
}

void CDialog::OnSysCommand(UINT, LPARAM)
{
  Default();
}

void CDialog::OnPaint()
{
  Default();
}

void CDialog::PaintIconOrDefault(HICON icon)
{
  if (!IsIconic()) {
    OnPaint();
    return;
  }
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(m_hWnd, &paint);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int iconWidth = ::GetSystemMetrics(SM_CXICON);
  const int iconHeight = ::GetSystemMetrics(SM_CYICON);
  const RECT client = GetClientRect();
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  ::DrawIcon(dc, x, y, icon);
  ::EndPaint(m_hWnd, &paint);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_INITDIALOG) {
    auto *dialog = reinterpret_cast<CDialog *>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    dialog->m_hWnd = window;
    return dialog->OnInitDialog();
  }
  auto *dialog = reinterpret_cast<CDialog *>(::GetWindowLongPtrW(window, DWLP_USER));
  if (!dialog) return FALSE;
  if (message == WM_NCDESTROY) {
    dialog->m_hWnd = nullptr;
    return FALSE;
  }
  return dialog->Dispatch(message, wParam, lParam);
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
  const winfw::MessageMapEntry *entry = FindHandler(message, wParam);
  if (!entry) return FALSE;
  // A handler may run a nested modal loop that dispatches here again.
  const bool outer = defaultWanted_;
  defaultWanted_ = false;
  const INT_PTR result = entry->thunk(*this, wParam, lParam);
  const bool wanted = defaultWanted_;
  defaultWanted_ = outer;
  return wanted ? FALSE : result;
}
