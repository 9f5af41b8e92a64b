// Runs the real Upgen dialog classes in this process, so that what another
// process cannot see is checked too: the system menu, the About box, every
// control's place in dialog units, and glyphs for every text.
#include <windows.h>

#include <string>
#include <vector>

#include "DialogChecks.h"
#include "UpgenDlg.h"
#include "platform/Utf16.h"
#include "upgen/UpgradeImage.h"

using namespace wintest;

namespace {

constexpr int kStatus = 1006;
constexpr int kConvert = 1007;

const ExpectedMainDialog kMain = {
    L"Upgen",
    255,
    82,
    {
        {L"Static", -1, 16, 36, 33, 8, L"版本号:  V"},
        {L"Static", -1, 85, 37, 8, 8, L"."},
        {L"ComboBox", 1002, 55, 34, 28, 80, nullptr, CBS_DROPDOWNLIST | CBS_SORT, WS_TABSTOP, Extent::NoHeight},
        {L"ComboBox", 1003, 91, 34, 28, 95, nullptr, CBS_DROPDOWNLIST | CBS_SORT, WS_TABSTOP, Extent::NoHeight},
        {L"Edit", 1004, 43, 13, 175, 13, L"", ES_AUTOHSCROLL, WS_TABSTOP},
        {L"Static", -1, 23, 16, 17, 8, L"文件:"},
        {L"Button", 1005, 222, 12, 19, 14, L"...", WS_TABSTOP},
        {L"Button", -1, 4, 0, 247, 76, L"", BS_GROUPBOX},
        {L"Static", -1, 9, 55, 34, 8, L"操作状态:"},
        {L"Static", kStatus, 45, 55, 197, 12, L"就绪..."},
        {L"Button", kConvert, 175, 34, 66, 14, L"转换文件", WS_TABSTOP},
    },
    L"关于 Upgen(&A)...",
    {
        L"关于 Upgen",
        170,
        62,
        {
            {L"Static", -1, 14, 14, 21, 20, nullptr, SS_ICON, 0, Extent::PositionOnly},
            {L"Static", -1, 42, 14, 114, 8, L"Upgen，1.0 版", SS_NOPREFIX},
            {L"Button", IDOK, 113, 41, 50, 14, L"确定", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        },
        L"upgen-about",
    },
};

void CheckCentred(HWND dialog)
{
  RECT window{}, work{};
  GetWindowRect(dialog, &window);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const long offsetX = (window.left + window.right) - (work.left + work.right);
  const long offsetY = (window.top + window.bottom) - (work.top + work.bottom);
  Check(offsetX >= -2 && offsetX <= 2 && offsetY >= -2 && offsetY <= 2, "main dialog is centred");
}

// Every text the status line can show, whole and in the status line's font.
void CheckStatusTexts(HWND dialog)
{
  const HWND status = GetDlgItem(dialog, kStatus);
  for (const char *text : {upgen_status::kStart, upgen_status::kNoMemory, upgen_status::kNoPath,
                           upgen_status::kLoadFailed, upgen_status::kCreateFailed, upgen_status::kWriteFailed,
                           upgen_status::kConverted, "选择文件成功!", "选择文件失败!"}) {
    const std::string what = std::string("status \"") + text + "\"";
    CheckText(MissingGlyphs(status, Widen(text)), L"", what + " glyphs missing");
    Check(FitsOneLine(status, Widen(text)), what + " fits the status line");
  }
}

}  // namespace

int wmain()
{
  return RunWithProbe<CUpgenDlg>(kConvert, [](HWND dialog) {
    CheckMainDialog(dialog, kMain);
    CheckCentred(dialog);
    CheckStatusTexts(dialog);
  });
}
