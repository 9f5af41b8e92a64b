#include "UpgenDlg.h"

#include <string>

#include "AboutDlg.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "resource.h"
#include "upgen/UpgradeImage.h"
#include "winfw/FileDialog.h"
#include "winfw/Resources.h"

namespace {

constexpr int kDigits = 10;
constexpr int kDefaultMajor = 1;
constexpr int kDefaultMinor = 0;
constexpr int kEndOfText = 65535;

// Descriptions and patterns alternate, each ended by a null. The literal's own terminator supplies
// the second null that closes the list.
const wchar_t kBrowseFilter[] = L"Target File(*.hex)\0*.hex\0(*.bin)\0*.bin\0";

const char kSelected[] = "选择文件成功!";
const char kNotSelected[] = "选择文件失败!";

void FillDigits(const CComboBox &list, int selected)
{
  for (int digit = 0; digit < kDigits; ++digit) list.AddString(std::to_wstring(digit));
  list.SetCurSel(selected);
}

}  // namespace

CUpgenDlg::CUpgenDlg(CWnd *parent) : CDialog(IDD_UPGEN_DIALOG, parent), m_hIcon(LoadAppIcon(IDR_MAINFRAME)) {}

winfw::MessageMap CUpgenDlg::GetMessageMap() const
{
  static const winfw::MessageMapEntry entries[] = {
      winfw::OnSysCommand<CUpgenDlg, &CUpgenDlg::OnSysCommand>(),
      winfw::OnPaint<CUpgenDlg, &CUpgenDlg::OnPaint>(),
      winfw::OnQueryDragIcon<CUpgenDlg, &CUpgenDlg::OnQueryDragIcon>(),
      winfw::OnClicked<CUpgenDlg, &CUpgenDlg::OnBrowse>(IDC_BROWSE),
      winfw::OnClicked<CUpgenDlg, &CUpgenDlg::OnConvert>(IDC_CONVERT),
  };
  return winfw::MessageMap(entries);
}

BOOL CUpgenDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  AppendSystemMenuEntry(IDS_ABOUTBOX, IDM_ABOUTBOX);
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  FillDigits(GetDlgItem<CComboBox>(IDC_MAJOR_VERSION), kDefaultMajor);
  FillDigits(GetDlgItem<CComboBox>(IDC_MINOR_VERSION), kDefaultMinor);
  return TRUE;
}

void CUpgenDlg::OnSysCommand(UINT commandId, LPARAM param)
{
  ShowAboutOrDefault<CAboutDlg>(commandId, param, IDM_ABOUTBOX);
}

void CUpgenDlg::OnPaint()
{
  PaintIconOrDefault(m_hIcon);
}

HCURSOR CUpgenDlg::OnQueryDragIcon()
{
  return static_cast<HCURSOR>(m_hIcon);
}

void CUpgenDlg::OnBrowse()
{
  const std::wstring name = AskOpenFileName(kBrowseFilter);
  const CEdit path = GetDlgItem<CEdit>(IDC_PATH);
  path.SetWindowText(name);
  path.SetSel(kEndOfText, kEndOfText);
  SetStatus(name.empty() ? kNotSelected : kSelected);
}

void CUpgenDlg::OnConvert()
{
  SetStatus(upgen_status::kStart);
  std::string path;
  // Text that is not valid UTF-16 names no file the loader could open.
  if (!Utf16ToUtf8(GetDlgItem(IDC_PATH).GetWindowText(), path)) {
    SetStatus(upgen_status::kLoadFailed);
    return;
  }
  const auto major = static_cast<uint8_t>(GetDlgItem<CComboBox>(IDC_MAJOR_VERSION).GetCurSel());
  const auto minor = static_cast<uint8_t>(GetDlgItem<CComboBox>(IDC_MINOR_VERSION).GetCurSel());
  SetStatus(ConvertStatusText(ConvertToUpgradeImage(HostFileSystem(), path, major, minor)));
}

void CUpgenDlg::SetStatus(const char *utf8) const
{
  GetDlgItem(IDC_STATUS).SetWindowText(Widen(utf8));
}
