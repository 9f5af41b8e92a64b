// The About box: the icon, the name and version, and OK.
#pragma once

#include "winfw/Dialog.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
};
