#include "ImgmergeApp.h"

#include "ImgmergeDlg.h"

CImgmergeApp theApp;

BOOL CImgmergeApp::InitInstance()
{
  CImgmergeDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  // The dialog has ended: leave without a message loop.
  return FALSE;
}
