// Drives Upgen.exe from outside, as a person would: starts it, types and
// browses, converts, and checks what the dialog shows and what it writes.
#include <windows.h>

#include <string>
#include <vector>

#include "ExeResources.h"
#include "HexText.h"
#include "WinTest.h"

using namespace wintest;

namespace {

// These ids must equal the control ids in the dialog that Upgen.exe shows, because controls are
// reached from outside by id alone.
constexpr int kMajor = 1002;
constexpr int kMinor = 1003;
constexpr int kPath = 1004;
constexpr int kBrowse = 1005;
constexpr int kStatus = 1006;
constexpr int kConvert = 1007;

// The status texts are compared character for character, so rewording one in the tool means
// changing it here too.
const std::wstring kReady = L"就绪...";
const std::wstring kNoPath = L"请先选择目标文件!";
const std::wstring kSelected = L"选择文件成功!";
const std::wstring kNotSelected = L"选择文件失败!";
const std::wstring kConverted = L"转换文件成功，新文件名为原文件名+“.bin”后缀!";
const std::wstring kLoadFailed = L"HEX转BIN失败!";

// Five bytes at 0x08000000: the image pads to 8 with the byte sum 15.
std::string FirmwareHex()
{
  return hextext::Linear(0x0800) + hextext::Data(0x0000, {1, 2, 3, 4, 5}) + hextext::Eof();
}

std::string UpgradeImage(uint8_t major, uint8_t minor)
{
  const std::vector<uint8_t> bytes = {0xAA, 0xBB, major, minor, 0, 0, 0, 8, 0, 0, 0, 15,
                                      0,    0,    0,     0,     1, 2, 3, 4, 5, 0, 0, 0};
  return std::string(bytes.begin(), bytes.end());
}

bool IsMainDialog(HWND window)
{
  return HasChild(window, kConvert);
}

void CheckImage(const std::wstring &source, const std::string &expected, const std::string &what)
{
  std::string written;
  Check(ReadBytes(source + L".bin", written), what + ": the image is written beside the input");
  Check(written == expected, what + ": the image's bytes");
}

void Convert(HWND dialog, const std::wstring &expectedStatus, const std::string &what)
{
  SetItemText(dialog, kStatus, L"");
  Click(dialog, kConvert);
  WaitUntil([&] { return !ItemText(dialog, kStatus).empty(); });
  CheckText(ItemText(dialog, kStatus), expectedStatus, what + ": status");
}

void CheckStartState(HWND dialog)
{
  CheckText(Text(dialog), L"Upgen", "caption");
  CheckText(ComboSelection(dialog, kMajor), L"1", "major version at start");
  CheckText(ComboSelection(dialog, kMinor), L"0", "minor version at start");
  CheckEqual(static_cast<long long>(SendItem(dialog, kMajor, CB_GETCOUNT)), 10LL, "major entries");
  CheckEqual(static_cast<long long>(SendItem(dialog, kMinor, CB_GETCOUNT)), 10LL, "minor entries");
  CheckText(ItemText(dialog, kPath), L"", "path box at start");
  CheckText(ItemText(dialog, kStatus), kReady, "status at start");
}

void CheckEmptyPath(HWND dialog, const std::wstring &folder)
{
  Convert(dialog, kNoPath, "empty path");
  Check(!FileExists(JoinPath(folder, L".bin")), "empty path: nothing written");
}

void CheckBrowseThenConvert(const Program &upgen, HWND dialog, const std::wstring &folder)
{
  const std::wstring source = JoinPath(folder, L"固件 app.hex");
  WriteBytes(source, FirmwareHex());
  Click(dialog, kBrowse);
  Check(AnswerFileDialog(upgen.Id(), source), "browse: the open dialog is answered");
  Check(WaitForItemText(dialog, kStatus, kSelected), "browse: status says selected");
  CheckText(ItemText(dialog, kPath), source, "browse: path box");

  SendItem(dialog, kMajor, CB_SETCURSEL, 2);
  SendItem(dialog, kMinor, CB_SETCURSEL, 3);
  Convert(dialog, kConverted, "browsed HEX");
  CheckImage(source, UpgradeImage(2, 3), "browsed HEX");
  SaveScreenshot(dialog, L"upgen");

  // The same input again, with other digits: replaced without a question.
  SendItem(dialog, kMajor, CB_SETCURSEL, 1);
  SendItem(dialog, kMinor, CB_SETCURSEL, 0);
  Convert(dialog, kConverted, "second conversion");
  CheckImage(source, UpgradeImage(1, 0), "second conversion");
}

// Hangul and an emoji lie outside code page 936: the path still works.
void CheckTypedPath(HWND dialog, const std::wstring &folder)
{
  const std::wstring source = JoinPath(folder, L"应用-한글-\U0001F600.bin");
  WriteBytes(source, std::string("\x01\x02\x03\x04\x05", 5));
  SetItemText(dialog, kPath, source);
  Convert(dialog, kConverted, "typed BIN path");
  CheckImage(source, UpgradeImage(1, 0), "typed BIN path");
}

// A path far beyond MAX_PATH, typed by hand, converts all the same.
void CheckLongPath(HWND dialog, const std::wstring &folder)
{
  std::wstring deep = folder;
  for (int level = 0; level < 6; ++level) {
    deep = JoinPath(deep, L"层级目录-" + std::wstring(40, static_cast<wchar_t>(L'a' + level)));
    MakeFolder(deep);
  }
  const std::wstring source = JoinPath(deep, L"app.hex");
  Check(source.size() > 300, "long path: longer than 300 characters");
  WriteBytes(source, FirmwareHex());
  SetItemText(dialog, kPath, source);
  Convert(dialog, kConverted, "long path");
  CheckImage(source, UpgradeImage(1, 0), "long path");
}

void CheckBadFile(HWND dialog, const std::wstring &folder)
{
  const std::wstring source = JoinPath(folder, L"broken.hex");
  WriteBytes(source, ":0100000001FF\r\n");  // wrong checksum
  SetItemText(dialog, kPath, source);
  Convert(dialog, kLoadFailed, "bad checksum");
  Check(!FileExists(source + L".bin"), "bad checksum: nothing written");
}

void CheckCancelledBrowse(const Program &upgen, HWND dialog)
{
  SetItemText(dialog, kPath, L"C:\\earlier.hex");
  Click(dialog, kBrowse);
  Check(AnswerFileDialog(upgen.Id(), L""), "cancelled browse: the open dialog is cancelled");
  Check(WaitForItemText(dialog, kStatus, kNotSelected), "cancelled browse: status says not selected");
  CheckText(ItemText(dialog, kPath), L"", "cancelled browse: path box cleared");
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
  if (argc < 2) return 2;
  const std::wstring folder = MakeTempFolder(L"升级测试");
  const std::wstring exe = JoinPath(argv[1], L"Upgen.exe");
  CheckVersionBlock(exe, {{1, 0, 0, 1},
                          {1, 0, 0, 1},
                          0x0804,
                          {{L"FileDescription", L"Upgen"},
                           {L"ProductName", L"Upgen"},
                           {L"FileVersion", L"1.0.0.1"},
                           {L"ProductVersion", L"1.0.0.1"}}});
  CheckRequestedLevel(exe, "asInvoker");
  CheckDialogFont(exe, 100, L"MS Shell Dlg", 9);
  CheckDialogFont(exe, 102, L"MS Shell Dlg", 9);
  Program upgen(exe);
  if (!Check(upgen.Started(), "Upgen.exe starts")) return Finish();
  const HWND dialog = WaitForDialog(upgen.Id(), IsMainDialog);
  if (!Check(dialog != nullptr, "the main dialog shows")) return Finish();

  CheckStartState(dialog);
  CheckEmptyPath(dialog, folder);
  CheckBrowseThenConvert(upgen, dialog, folder);
  CheckTypedPath(dialog, folder);
  CheckLongPath(dialog, folder);
  CheckBadFile(dialog, folder);
  CheckCancelledBrowse(upgen, dialog);

  // The close box ends the dialog, and with it the tool.
  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  CheckEqual(upgen.WaitForExit(), 0, "Upgen.exe ends when its dialog closes");
  return Finish();
}
