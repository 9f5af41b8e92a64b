// The entry point of a dialog tool: its application object does the work.
#include <windows.h>

#include "winfw/WinApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
  CWinApp *app = CWinApp::Current();
  if (!app) return 1;
  app->InitInstance();
  return 0;
}
