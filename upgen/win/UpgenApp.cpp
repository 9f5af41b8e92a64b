#include "UpgenApp.h"

#include <commctrl.h>

#include "UpgenDlg.h"

CUpgenApp theApp;

BOOL CUpgenApp::InitInstance()
{
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  CWinAppEx::InitInstance();

  CUpgenDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // The dialog has ended: leave without a message loop.
  return FALSE;
}
