// The application object: shows the main dialog and ends with it.
#pragma once

#include "winfw/WinApp.h"

class CImgmergeApp : public CWinApp {
 public:
  BOOL InitInstance() override;
};
