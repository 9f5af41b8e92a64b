// The main dialog: a path with its browse button, the two version digits,
// the convert button and the status line.
#pragma once

#include "winfw/Dialog.h"

class CUpgenDlg : public CDialog {
 public:
  explicit CUpgenDlg(CWnd *parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  winfw::MessageMap GetMessageMap() const override;

  void OnSysCommand(UINT commandId, LPARAM param);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnBrowse();
  void OnConvert();

 private:
  void SetStatus(const char *utf8) const;

  HICON m_hIcon;
};
