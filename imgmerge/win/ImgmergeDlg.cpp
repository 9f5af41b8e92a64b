#include "ImgmergeDlg.h"

#include <climits>
#include <cstdio>
#include <string>

#include "AboutDlg.h"
#include "imgmerge/HexToBin.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "resource.h"
#include "winfw/FileDialog.h"
#include "winfw/Resources.h"

namespace {

// Label and pattern pairs, each ended by a null; the literal's own terminator adds the empty
// string that closes the list.
const wchar_t kPickFilter[] = L"*.HEX\0*.HEX\0";

std::wstring SlotInfo(const BinConversion &conversion)
{
  char text[64];
  std::snprintf(text, sizeof text, "StartAddr=0x%x,BINFileSize=%d", static_cast<unsigned>(conversion.startAddress),
                static_cast<int>(conversion.binSize));
  return Widen(text);
}

// Ties a slot to its own controls; a wrong id here would show one slot's result in another's
// fields.
const SlotControls kIap{SlotId::Iap, IDC_IAP_CHECK, IDC_IAP_PATH, IDC_IAP_BROWSE, IDC_IAP_INFO};
const SlotControls kUser{SlotId::User, IDC_USER_CHECK, IDC_USER_PATH, IDC_USER_BROWSE, IDC_USER_INFO};
const SlotControls kLib{SlotId::Lib, IDC_LIB_CHECK, IDC_LIB_PATH, IDC_LIB_BROWSE, IDC_LIB_INFO};

}  // namespace

CImgmergeDlg::CImgmergeDlg(CWnd *parent) : CDialog(IDD_IMGMERGE_DIALOG, parent), m_hIcon(LoadAppIcon(IDR_MAINFRAME)) {}

winfw::MessageMap CImgmergeDlg::GetMessageMap() const
{
  static const winfw::MessageMapEntry entries[] = {
      winfw::OnSysCommand<CImgmergeDlg, &CImgmergeDlg::OnSysCommand>(),
      winfw::OnPaint<CImgmergeDlg, &CImgmergeDlg::OnPaint>(),
      winfw::OnQueryDragIcon<CImgmergeDlg, &CImgmergeDlg::OnQueryDragIcon>(),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnIapCheck>(IDC_IAP_CHECK),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnUserCheck>(IDC_USER_CHECK),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnLibCheck>(IDC_LIB_CHECK),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnIapBrowse>(IDC_IAP_BROWSE),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnUserBrowse>(IDC_USER_BROWSE),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnLibBrowse>(IDC_LIB_BROWSE),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnMerge>(IDC_MERGE),
      winfw::OnClicked<CImgmergeDlg, &CImgmergeDlg::OnClear>(IDC_CLEAR),
  };
  return winfw::MessageMap(entries);
}

// No control is bound to a member.
void CImgmergeDlg::DoDataExchange(bool) {}

BOOL CImgmergeDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  AppendSystemMenuEntry(IDS_ABOUTBOX, IDM_ABOUTBOX);
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  for (const SlotControls *slot : {&kIap, &kUser, &kLib}) UpdateSlotControls(*slot);
  m_logWindow = DialogLogWindow(m_hWnd);
  m_log.SetWindow(&m_logWindow);
  GetDlgItem<CEdit>(IDC_LOG).SetLimitText(UINT_MAX);
  return TRUE;
}

void CImgmergeDlg::OnSysCommand(UINT commandId, LPARAM param)
{
  ShowAboutOrDefault<CAboutDlg>(commandId, param, IDM_ABOUTBOX);
}

void CImgmergeDlg::OnPaint()
{
  PaintIconOrDefault(m_hIcon);
}

HCURSOR CImgmergeDlg::OnQueryDragIcon()
{
  return static_cast<HCURSOR>(m_hIcon);
}

void CImgmergeDlg::OnIapCheck()
{
  UpdateSlotControls(kIap);
}
void CImgmergeDlg::OnUserCheck()
{
  UpdateSlotControls(kUser);
}
void CImgmergeDlg::OnLibCheck()
{
  UpdateSlotControls(kLib);
}
void CImgmergeDlg::OnIapBrowse()
{
  PickAndConvert(kIap);
}
void CImgmergeDlg::OnUserBrowse()
{
  PickAndConvert(kUser);
}
void CImgmergeDlg::OnLibBrowse()
{
  PickAndConvert(kLib);
}

// The tick box gates the path field and the browse button, nothing else.
void CImgmergeDlg::UpdateSlotControls(const SlotControls &slot) const
{
  const bool ticked = GetDlgItem<CButton>(slot.check).GetCheck() == BST_CHECKED;
  GetDlgItem(slot.path).EnableWindow(ticked);
  GetDlgItem(slot.browse).EnableWindow(ticked);
}

// Every pick replaces the slot, whatever the conversion's outcome; a
// cancelled pick converts the empty name and so empties the slot.
void CImgmergeDlg::PickAndConvert(const SlotControls &slot)
{
  std::string source = Narrow(AskOpenFileName(kPickFilter));
  const BinConversion conversion =
      ConvertHexToBin({HostFileSystem(), m_log, m_overwriteQuestion, PathStyle::Windows}, source);
  GetDlgItem(slot.info).SetWindowText(SlotInfo(conversion));
  GetDlgItem(slot.path).SetWindowText(Widen(conversion.binPath));
  SlotOf(m_slots, slot.slot) = {conversion.binPath, conversion.startAddress, conversion.binSize};
}

void CImgmergeDlg::OnMerge()
{
  MergeImages({HostFileSystem(), m_log, m_saveName}, m_slots, m_mergedLength);
}

// The log's numbering goes on.
void CImgmergeDlg::OnClear()
{
  GetDlgItem(IDC_LOG).SetWindowText(L"");
}
