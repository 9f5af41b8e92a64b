// The application object: shows the main dialog and ends with it.
#pragma once

#include "winfw/WinApp.h"

class CUpgenApp : public CWinAppEx {
 public:
  BOOL InitInstance() override;
};
