// Runs the real Upgen dialog classes in this process, so that what another
// process cannot see is checked too: the system menu, the About box, every
// control's place in dialog units, and glyphs for every text.
#include <windows.h>

#include <string>
#include <vector>

#include "Layout.h"
#include "UpgenDlg.h"
#include "WinTest.h"
#include "platform/Utf16.h"
#include "upgen/UpgradeImage.h"

using namespace wintest;

namespace {

constexpr UINT kAboutCommand = 0x10;
const std::wstring kAboutCaption = L"关于 Upgen";
const std::wstring kAboutEntry = L"关于 Upgen(&A)...";

const std::vector<ControlSpec> kMainControls = {
    {L"Static", -1, 16, 36, 33, 8, L"版本号:  V"},
    {L"Static", -1, 85, 37, 8, 8, L"."},
    {L"ComboBox", 1002, 55, 34, 28, 80, nullptr, CBS_DROPDOWNLIST | CBS_SORT, WS_TABSTOP, Extent::NoHeight},
    {L"ComboBox", 1003, 91, 34, 28, 95, nullptr, CBS_DROPDOWNLIST | CBS_SORT, WS_TABSTOP, Extent::NoHeight},
    {L"Edit", 1004, 43, 13, 175, 13, L"", ES_AUTOHSCROLL, WS_TABSTOP},
    {L"Static", -1, 23, 16, 17, 8, L"文件:"},
    {L"Button", 1005, 222, 12, 19, 14, L"...", WS_TABSTOP},
    {L"Button", -1, 4, 0, 247, 76, L"", BS_GROUPBOX},
    {L"Static", -1, 9, 55, 34, 8, L"操作状态:"},
    {L"Static", 1006, 45, 55, 197, 12, L"就绪..."},
    {L"Button", 1007, 175, 34, 66, 14, L"转换文件", WS_TABSTOP},
};

const std::vector<ControlSpec> kAboutControls = {
    {L"Static", -1, 14, 14, 21, 20, nullptr, SS_ICON, 0, Extent::PositionOnly},
    {L"Static", -1, 42, 14, 114, 8, L"Upgen，1.0 版", SS_NOPREFIX},
    {L"Button", IDOK, 113, 41, 50, 14, L"确定", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
};

HFONT SystemFont(LOGFONTW NONCLIENTMETRICSW::*which) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return CreateFontIndirectW(&(metrics.*which));
}

void CheckGlyphsInSystemFont(LOGFONTW NONCLIENTMETRICSW::*which, const std::wstring& text, const std::string& what) {
    const HFONT font = SystemFont(which);
    CheckText(MissingGlyphsInFont(font, text), L"", what + " glyphs missing");
    DeleteObject(font);
}

void CheckMainDialog(HWND dialog) {
    CheckEqual(GetACP(), 936u, "system code page");
    CheckText(Text(dialog), L"Upgen", "main caption");
    CheckGlyphsInSystemFont(&NONCLIENTMETRICSW::lfCaptionFont, Text(dialog), "main caption");
    const auto style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
    Check((style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)) == (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
          "main dialog has caption, system menu and minimise box");
    Check((style & WS_MAXIMIZEBOX) == 0, "main dialog has no maximise box");
    Check((GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, "main dialog shows in the task bar");
    CheckDialogSize(dialog, 255, 82, "main dialog");
    CheckControls(dialog, kMainControls, "main dialog");

    RECT window{}, work{};
    GetWindowRect(dialog, &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const long offsetX = (window.left + window.right) - (work.left + work.right);
    const long offsetY = (window.top + window.bottom) - (work.top + work.bottom);
    Check(offsetX >= -2 && offsetX <= 2 && offsetY >= -2 && offsetY <= 2, "main dialog is centred");
}

// Every text the status line can show, whole and in the status line's font.
void CheckStatusGlyphs(HWND dialog) {
    const HWND status = GetDlgItem(dialog, 1006);
    for (const char* text : {upgen_status::kStart, upgen_status::kNoMemory, upgen_status::kNoPath,
                             upgen_status::kLoadFailed, upgen_status::kCreateFailed, upgen_status::kWriteFailed,
                             upgen_status::kConverted, "选择文件成功!", "选择文件失败!"}) {
        const std::string what = std::string("status \"") + text + "\"";
        CheckText(MissingGlyphs(status, Widen(text)), L"", what + " glyphs missing");
        Check(FitsOneLine(status, Widen(text)), what + " fits the status line");
    }
}

void CheckSystemMenu(HWND dialog) {
    const HMENU menu = GetSystemMenu(dialog, FALSE);
    if (!Check(menu != nullptr, "the system menu exists")) return;
    const int count = GetMenuItemCount(menu);
    if (!Check(count >= 3, "the system menu keeps its standard entries")) return;
    CheckEqual(GetMenuItemID(menu, count - 1), kAboutCommand, "last entry's command");
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION);
    CheckText(text, kAboutEntry, "last entry's text");
    CheckGlyphsInSystemFont(&NONCLIENTMETRICSW::lfMenuFont, text, "About entry");
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &item);
    Check((item.fType & MFT_SEPARATOR) != 0, "a separator before the About entry");
}

void CheckIcons(HWND dialog) {
    const auto big = SendMessageW(dialog, WM_GETICON, ICON_BIG, 0);
    const auto small = SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0);
    Check(big != 0, "the dialog has a big icon");
    Check(small == big, "the small icon is the same icon");
    Check(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0) == big, "the drag icon is the dialog's icon");
}

void CheckAboutBox(HWND dialog) {
    const DWORD self = GetCurrentProcessId();
    PostMessageW(dialog, WM_SYSCOMMAND, kAboutCommand, 0);
    const HWND about = WaitForDialog(self, [](HWND window) { return HasCaption(window, kAboutCaption); });
    if (!Check(about != nullptr, "the About entry opens the About box")) return;
    Check(GetWindow(about, GW_OWNER) == dialog, "the About box belongs to the main dialog");
    CheckGlyphsInSystemFont(&NONCLIENTMETRICSW::lfCaptionFont, kAboutCaption, "About caption");
    CheckDialogSize(about, 170, 62, "About box");
    CheckControls(about, kAboutControls, "About box");
    Check(SendMessageW(GetWindow(about, GW_CHILD), STM_GETICON, 0, 0) != 0, "the About box shows the icon");
    SaveScreenshot(about, L"upgen-about");
    Click(about, IDOK);
    Check(WaitUntil([&] { return !IsWindow(about); }), "OK closes the About box");
    Check(IsWindow(dialog) != FALSE, "the main dialog stays");
}

DWORD WINAPI Probe(void*) {
    const HWND dialog = WaitForDialog(GetCurrentProcessId(), [](HWND window) { return HasChild(window, 1007); });
    if (!Check(dialog != nullptr, "the main dialog shows")) return 0;
    CheckMainDialog(dialog);
    CheckStatusGlyphs(dialog);
    CheckSystemMenu(dialog);
    CheckIcons(dialog);
    CheckAboutBox(dialog);
    // Escape ends the dialog through the base class.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
}

}  // namespace

int wmain() {
    const HANDLE probe = CreateThread(nullptr, 0, Probe, nullptr, 0, nullptr);
    CUpgenDlg dialog;
    CheckEqual(static_cast<long long>(dialog.DoModal()), static_cast<long long>(IDCANCEL),
               "the dialog ends with Cancel");
    Check(WaitForSingleObject(probe, kWaitMs) == WAIT_OBJECT_0, "the probe ends");
    CloseHandle(probe);
    return Finish();
}
