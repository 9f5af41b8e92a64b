#include "winfw/WinApp.h"

namespace {
CWinApp *currentApp = nullptr;
}

CWinApp::CWinApp()
{
  currentApp = this;
}

CWinApp::~CWinApp()
{
  if (currentApp == this) currentApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
  return TRUE;
}

CWinApp *CWinApp::Current()
{
  return currentApp;
}
