// Runs the real Imgmerge dialog classes in this process, so that what
// another process cannot see is checked too: the system menu, the About
// box, every control's place in dialog units, and glyphs for every text.
#include <windows.h>

#include <string>
#include <vector>

#include "DialogChecks.h"
#include "DialogServices.h"
#include "ImgmergeDlg.h"

using namespace wintest;

namespace {

constexpr int kLog = 1011;
constexpr DWORD kPathStyles = ES_AUTOHSCROLL | WS_TABSTOP;
// The info fields differ from the path fields in being read-only.
constexpr DWORD kInfoStyles = ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP;

const ExpectedMainDialog kMain = {
    L"Imgmerge_v1.11",
    369,
    263,
    {
        {L"Button", 1000, 16, 18, 52, 10, L"Iap File:", BS_AUTOCHECKBOX | WS_TABSTOP},
        {L"Button", 1001, 16, 54, 56, 10, L"User File:", BS_AUTOCHECKBOX | WS_TABSTOP},
        {L"Button", 1002, 16, 90, 52, 10, L"Lib File:", BS_AUTOCHECKBOX | WS_TABSTOP},
        {L"Edit", 1003, 76, 16, 246, 14, L"", kPathStyles},
        {L"Edit", 1004, 76, 52, 246, 14, L"", kPathStyles},
        {L"Edit", 1005, 76, 88, 246, 14, L"", kPathStyles},
        {L"Button", 1006, 330, 16, 21, 14, L"...", WS_TABSTOP},
        {L"Button", 1007, 330, 52, 21, 14, L"...", WS_TABSTOP},
        {L"Button", 1008, 330, 88, 21, 14, L"...", WS_TABSTOP},
        {L"Button", -1, 7, 3, 355, 122, L"文件选择", BS_GROUPBOX},
        {L"Button", -1, 7, 145, 355, 111, L"状态监控", BS_GROUPBOX},
        {L"Button", 1009, 273, 128, 79, 18, L"清空显示", WS_TABSTOP},
        {L"Button", 1010, 196, 128, 74, 18, L"合并文件", WS_TABSTOP},
        {L"Edit", kLog, 15, 157, 338, 91, L"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP},
        {L"Edit", 1012, 76, 34, 246, 14, L"", kInfoStyles},
        {L"Edit", 1013, 76, 70, 246, 14, L"", kInfoStyles},
        {L"Edit", 1014, 75, 105, 246, 14, L"", kInfoStyles},
    },
    L"关于 Imgmerge(&A)...",
    {
        L"关于 Imgmerge",
        235,
        55,
        {
            {L"Static", -1, 11, 17, 20, 20, nullptr, SS_ICON, 0, Extent::PositionOnly},
            {L"Static", -1, 40, 10, 119, 8, L"Imgmerge 1.0 版"},
            {L"Button", IDOK, 178, 7, 50, 14, L"确定", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        },
        L"imgmerge-about",
    },
};

// The template asks for no centring: the dialog sits at 0,0.
void CheckPlace(HWND dialog)
{
  RECT window{};
  GetWindowRect(dialog, &window);
  CheckEqual(window.left, 0L, "main dialog left");
  CheckEqual(window.top, 0L, "main dialog top");
}

void CheckLogLimit(HWND dialog)
{
  const auto limit = static_cast<unsigned long>(SendMessageW(GetDlgItem(dialog, kLog), EM_GETLIMITTEXT, 0, 0));
  Check(limit >= 0x7FFFFFFEul, "the log field takes the greatest text (limit " + std::to_string(limit) + ")");
}

// The log's limits count in the code page the tests run in (936).
void CheckCodePageWidths()
{
  CheckEqual(SystemCodePageWidth('a'), size_t{1}, "width of 'a'");
  CheckEqual(SystemCodePageWidth(0x4E2D), size_t{2}, "width of a CJK character");
  CheckEqual(SystemCodePageWidth(0x20AC), size_t{1}, "width of the euro sign, one byte in 936");
  CheckEqual(SystemCodePageWidth(0x00E9), size_t{2}, "width of e acute, a pinyin letter in 936");
}

}  // namespace

int wmain()
{
  return RunWithProbe<CImgmergeDlg>(kLog, [](HWND dialog) {
    CheckMainDialog(dialog, kMain);
    CheckPlace(dialog);
    CheckLogLimit(dialog);
    CheckCodePageWidths();
  });
}
