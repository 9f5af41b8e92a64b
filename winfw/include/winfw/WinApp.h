// The application object: one global instance per program. The program's
// entry point runs its InitInstance, in which the tools run their main
// dialog modally; there is no message loop of the application's own.
#pragma once

#include <windows.h>

#include "winfw/Wnd.h"

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp &) = delete;
  CWinApp &operator=(const CWinApp &) = delete;

  virtual BOOL InitInstance();

  static CWinApp *Current();

  CWnd *m_pMainWnd = nullptr;
};

// The base of applications built with the extended shell look; for these
// dialog tools it adds nothing to CWinApp.
class CWinAppEx : public CWinApp {};
