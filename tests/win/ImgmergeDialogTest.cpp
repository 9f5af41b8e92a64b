// Drives Imgmerge.exe from outside, as a person would: ticks, picks HEX
// files for the three slots, answers the overwrite question, merges, and
// checks the fields, the numbered log lines and the bytes written.
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "ExeResources.h"
#include "HexText.h"
#include "WinTest.h"

using namespace wintest;

namespace {

struct SlotIds {
  const char *name;
  int check, path, browse, info;
};
const SlotIds kIap{"IAP", 1000, 1003, 1006, 1012};
const SlotIds kUser{"User", 1001, 1004, 1007, 1013};
const SlotIds kLib{"Lib", 1002, 1005, 1008, 1014};
constexpr int kClear = 1009;
constexpr int kMerge = 1010;
constexpr int kLog = 1011;

const std::wstring kQuestionCaption = L"HEX转BIN";
// The text control of a system message box has the ID -1, which reads as 0xFFFF in 16 bits.
constexpr int kMessageBoxText = 0xFFFF;

using Bytes = std::vector<uint8_t>;

// One line of the log field: its number, or -1 for the rest of a message
// that holds a line end of its own, and the text after the time stamp.
struct LogEntry {
  int number;
  std::wstring text;
  bool operator==(const LogEntry &other) const { return number == other.number && text == other.text; }
};

bool IsDigits(const std::wstring &line, size_t at, size_t count)
{
  for (size_t i = at; i < at + count; ++i) {
    if (i >= line.size() || !iswdigit(line[i])) return false;
  }
  return true;
}

// "NNNN#HH:MM:SS:mmm>> text"
bool ParseStamped(const std::wstring &line, LogEntry &entry)
{
  const std::wstring shape = L"0000#00:00:00:000>> ";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == L'0' ? !IsDigits(line, i, 1) : line[i] != shape[i]) return false;
  }
  entry = {std::stoi(line.substr(0, 4)), line.substr(shape.size())};
  return true;
}

std::vector<LogEntry> LogEntries(const std::wstring &text)
{
  std::vector<LogEntry> entries;
  size_t start = 0;
  for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    const std::wstring line = text.substr(start, end - start);
    LogEntry entry;
    entries.push_back(ParseStamped(line, entry) ? entry : LogEntry{-1, line});
  }
  return entries;
}

std::vector<LogEntry> LogEntries(HWND dialog)
{
  return LogEntries(ItemText(dialog, kLog));
}

std::string Describe(const std::vector<LogEntry> &entries)
{
  std::string text;
  for (const LogEntry &entry : entries) text += "\n    " + std::to_string(entry.number) + " " + Utf8(entry.text);
  return text;
}

// Waits for the log to hold as many lines as expected, then compares.
void CheckLog(HWND dialog, const std::vector<LogEntry> &expected, const std::string &what)
{
  WaitUntil([&] { return LogEntries(dialog).size() >= expected.size(); });
  const std::vector<LogEntry> actual = LogEntries(dialog);
  Check(actual == expected, what + ": log lines" + Describe(actual) + "\n  want" + Describe(expected));
}

std::wstring UpperAscii(std::wstring text)
{
  for (wchar_t &c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

std::string AsString(const Bytes &bytes)
{
  return std::string(bytes.begin(), bytes.end());
}

// A HEX file's text and the BIN image it converts to.
struct Firmware {
  std::string hex;
  Bytes image;
};

Firmware MakeFirmware(uint32_t firstAddress, uint32_t imageEnd, uint8_t seed)
{
  Firmware firmware{"", Bytes(imageEnd, 0)};
  // Sixteen bytes at the start and sixteen that end the image.
  for (uint32_t address : {firstAddress, imageEnd - 16}) {
    const Bytes data = hextext::Pattern(16, static_cast<uint8_t>(seed + address));
    firmware.hex +=
        hextext::Linear(static_cast<uint16_t>(address >> 16)) + hextext::Data(static_cast<uint16_t>(address), data);
    std::copy(data.begin(), data.end(), firmware.image.begin() + address);
  }
  firmware.hex += hextext::Eof();
  return firmware;
}

class ImgmergeSession {
 public:
  ImgmergeSession(const Program &program, HWND dialog, const std::wstring &folder)
      : program_(program), dialog_(dialog), folder_(folder)
  {
  }

  std::wstring Source(const wchar_t *name) const { return JoinPath(folder_, name); }
  std::wstring BinOf(const wchar_t *upperName) const { return UpperAscii(folder_) + L"\\" + upperName; }

  // The open dialog answered with the name (empty: cancelled).
  void Pick(const SlotIds &slot, const std::wstring &name)
  {
    Click(dialog_, slot.browse);
    Check(AnswerFileDialog(program_.Id(), name), std::string(slot.name) + ": the open dialog is answered");
  }

  // Log lines from the next number on.
  std::vector<LogEntry> Next(const std::vector<std::wstring> &texts)
  {
    std::vector<LogEntry> entries;
    for (const std::wstring &text : texts) entries.push_back({text[0] == L',' ? -1 : next_++, text});
    logged_.insert(logged_.end(), entries.begin(), entries.end());
    everLogged_.insert(everLogged_.end(), entries.begin(), entries.end());
    return logged_;
  }
  void ClearExpected() { logged_.clear(); }
  // Every line since the start, whether still in the field or cleared.
  const std::vector<LogEntry> &EverLogged() const { return everLogged_; }

  void CheckSlot(const SlotIds &slot, const std::wstring &info, const std::wstring &path)
  {
    const std::string name = slot.name;
    Check(WaitForItemText(dialog_, slot.info, info), name + ": info field");
    CheckText(ItemText(dialog_, slot.info), info, name + ": info field");
    CheckText(ItemText(dialog_, slot.path), path, name + ": path field");
  }

  HWND dialog() const { return dialog_; }
  const Program &program() const { return program_; }

 private:
  const Program &program_;
  HWND dialog_;
  std::wstring folder_;
  int next_ = 0;
  std::vector<LogEntry> logged_;
  std::vector<LogEntry> everLogged_;
};

std::wstring Converted(size_t hexSize, size_t binSize)
{
  return L"HEX已成功转成BIN格式(" + std::to_wstring(hexSize) + L"B=>" + std::to_wstring(binSize) + L"B).";
}

void CheckStartState(HWND dialog)
{
  CheckText(Text(dialog), L"Imgmerge_v1.11", "caption");
  for (const SlotIds &slot : {kIap, kUser, kLib}) {
    const std::string name = slot.name;
    CheckEqual(static_cast<long long>(SendItem(dialog, slot.check, BM_GETCHECK)), 0LL, name + ": not ticked");
    Check(!IsWindowEnabled(GetDlgItem(dialog, slot.path)), name + ": path field disabled");
    Check(!IsWindowEnabled(GetDlgItem(dialog, slot.browse)), name + ": browse button disabled");
    CheckText(ItemText(dialog, slot.info), L"", name + ": info field empty");
  }
  CheckText(ItemText(dialog, kLog), L"", "log empty at start");
}

void CheckTickBoxes(HWND dialog)
{
  for (const SlotIds &slot : {kIap, kUser, kLib}) {
    const std::string name = slot.name;
    const HWND path = GetDlgItem(dialog, slot.path);
    const HWND browse = GetDlgItem(dialog, slot.browse);
    Click(dialog, slot.check);
    Check(WaitUntil([&] { return IsWindowEnabled(path) && IsWindowEnabled(browse); }),
          name + ": ticking enables path field and browse button");
    Click(dialog, slot.check);
    Check(WaitUntil([&] { return !IsWindowEnabled(path) && !IsWindowEnabled(browse); }),
          name + ": clearing disables them again");
    Click(dialog, slot.check);
    WaitUntil([&] { return IsWindowEnabled(browse); });
  }
}

struct Slots {
  Firmware iap = MakeFirmware(0x0000, 0x2000, 0x10);
  Firmware user = MakeFirmware(0x8000, 0x12340, 0x40);
  Firmware lib = MakeFirmware(0x0004, 0x0014, 0x80);  // overlaps the IAP image
};

void CheckPick(ImgmergeSession &session, const SlotIds &slot, const wchar_t *hexName, const wchar_t *binName,
               const Firmware &firmware, const std::wstring &info)
{
  const std::wstring source = session.Source(hexName);
  WriteBytes(source, firmware.hex);
  session.Pick(slot, source);
  const std::wstring bin = session.BinOf(binName);
  CheckLog(session.dialog(),
           session.Next({L"开始将" + source + L"文件转成BIN格式", Converted(firmware.hex.size(), firmware.image.size()),
                         L",BIN数据并保存在" + bin}),
           slot.name);
  session.CheckSlot(slot, info, bin);
  std::string written;
  Check(ReadBytes(bin, written) && written == AsString(firmware.image),
        std::string(slot.name) + ": the BIN file's bytes");
}

Bytes Merged(const Slots &slots, size_t length)
{
  Bytes merged(length, 0);
  const std::pair<const Firmware *, uint32_t> laid[] = {{&slots.iap, 0}, {&slots.lib, 4}, {&slots.user, 0x8000}};
  for (const auto &[firmware, start] : laid) {
    for (size_t a = start; a < firmware->image.size(); ++a) merged[a] |= firmware->image[a];
  }
  return merged;
}

void CheckMerge(ImgmergeSession &session, const Slots &slots)
{
  const std::wstring name = session.Source(L"合并");
  Click(session.dialog(), kMerge);
  Check(AnswerFileDialog(session.program().Id(), name), "merge: the save dialog is answered");
  const Bytes merged = Merged(slots, 0x12340);
  CheckLog(session.dialog(),
           session.Next({L"合并文件成功，文件另存为" + name + L".bin(" + std::to_wstring(merged.size()) + L"Bytes)"}),
           "merge");
  std::string written;
  Check(ReadBytes(name + L".bin", written) && written == AsString(merged), "merge: the merged image's bytes");
}

// Picking IAP again finds its BIN file: the question, answered three ways.
void CheckOverwriteQuestion(ImgmergeSession &session, const Slots &slots)
{
  const std::wstring source = session.Source(L"iap.hex");
  const std::wstring bin = session.BinOf(L"IAP.BIN");
  const DWORD id = session.program().Id();

  session.Pick(kIap, source);
  const HWND box = WaitForDialog(id, [](HWND window) { return HasCaption(window, kQuestionCaption); });
  if (Check(box != nullptr, "overwrite: the question is asked")) {
    CheckText(ItemText(box, kMessageBoxText), L"BIN文件已存在,是否覆盖原文件?\n", "overwrite: the question's text");
    SaveScreenshot(box, L"imgmerge-overwrite");
  }
  Check(AnswerMessageBox(id, kQuestionCaption, IDYES), "overwrite: Yes");
  CheckLog(session.dialog(),
           session.Next({L"开始将" + source + L"文件转成BIN格式", L"使用现有BIN文件" + bin,
                         Converted(slots.iap.hex.size(), slots.iap.image.size()), L",BIN数据并保存在" + bin}),
           "overwrite Yes");

  // A new image under the same name; No keeps the old BIN file.
  const Firmware larger = MakeFirmware(0x0000, 0x3000, 0x20);
  WriteBytes(source, larger.hex);
  session.Pick(kIap, source);
  Check(AnswerMessageBox(id, kQuestionCaption, IDNO), "overwrite: No");
  CheckLog(session.dialog(),
           session.Next({L"开始将" + source + L"文件转成BIN格式", L"不转换，使用现有文件" + UpperAscii(source)}),
           "overwrite No");
  session.CheckSlot(kIap, L"StartAddr=0x0,BINFileSize=12288", bin);
  std::string kept;
  Check(ReadBytes(bin, kept) && kept == AsString(slots.iap.image), "overwrite No: the BIN file is unchanged");

  session.Pick(kIap, source);
  Check(AnswerMessageBox(id, kQuestionCaption, IDCANCEL), "overwrite: Cancel");
  CheckLog(session.dialog(), session.Next({L"开始将" + source + L"文件转成BIN格式", L"取消HEX转BIN操作"}),
           "overwrite Cancel");
  session.CheckSlot(kIap, L"StartAddr=0x0,BINFileSize=12288", L"");
}

void CheckCancelledPick(ImgmergeSession &session, const std::string &what)
{
  session.Pick(kLib, L"");
  CheckLog(session.dialog(), session.Next({L"开始将文件转成BIN格式", L"无法打开文件"}), what);
  session.CheckSlot(kLib, L"StartAddr=0x0,BINFileSize=0", L"");
}

// The debugger got every line the field did, cleared ones too, each whole.
void CheckDebuggerOutput(const Program &program, const ImgmergeSession &session)
{
  std::wstring text;
  bool whole = true;
  for (const std::wstring &line : program.DebugStrings()) {
    whole = whole && line.size() >= 2 && line.compare(line.size() - 2, 2, L"\r\n") == 0;
    text += line;
  }
  Check(whole, "every debugger string is one line with its line end");
  const std::vector<LogEntry> received = LogEntries(text);
  Check(received == session.EverLogged(),
        "the debugger output" + Describe(received) + "\n  want" + Describe(session.EverLogged()));
}

void CheckClearDisplay(ImgmergeSession &session)
{
  Click(session.dialog(), kClear);
  Check(WaitForItemText(session.dialog(), kLog, L""), "clear display empties the log");
  session.ClearExpected();
  CheckCancelledPick(session, "after clearing, the numbering goes on");
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
  if (argc < 2) return 2;
  const std::wstring folder = MakeTempFolder(L"合并测试");
  const std::wstring exe = JoinPath(argv[1], L"Imgmerge.exe");
  CheckVersionBlock(exe, {{1, 1, 1, 0},
                          {1, 1, 1, 0},
                          0x0804,
                          {{L"InternalName", L"Imgmerge"},
                           {L"OriginalFilename", L"Imgmerge.EXE"},
                           {L"FileDescription", L"Imgmerge Microsoft 基础类应用程序"},
                           {L"ProductName", L"Imgmerge 应用程序"},
                           {L"FileVersion", L"1.1.1.0"},
                           {L"ProductVersion", L"1.1.1.0"}}});
  CheckDialogFont(exe, 100, L"\u5B8B\u4F53", 9);  // SimSun, as the template names it
  CheckDialogFont(exe, 102, L"\u5B8B\u4F53", 9);
  Program imgmerge(exe, DebugOutputs::Listen);
  if (!Check(imgmerge.Started(), "Imgmerge.exe starts")) return Finish();
  const HWND dialog = WaitForDialog(imgmerge.Id(), [](HWND window) { return HasChild(window, kLog); });
  if (!Check(dialog != nullptr, "the main dialog shows")) return Finish();

  CheckStartState(dialog);
  CheckTickBoxes(dialog);

  ImgmergeSession session(imgmerge, dialog, folder);
  const Slots slots;
  CheckPick(session, kIap, L"iap.hex", L"IAP.BIN", slots.iap, L"StartAddr=0x0,BINFileSize=8192");
  CheckPick(session, kUser, L"user.hex", L"USER.BIN", slots.user, L"StartAddr=0x8000,BINFileSize=74560");
  CheckPick(session, kLib, L"lib.hex", L"LIB.BIN", slots.lib, L"StartAddr=0x4,BINFileSize=20");
  CheckMerge(session, slots);
  SaveScreenshot(dialog, L"imgmerge");
  CheckOverwriteQuestion(session, slots);
  CheckCancelledPick(session, "cancelled pick");
  CheckClearDisplay(session);

  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  CheckEqual(imgmerge.WaitForExit(), 0, "Imgmerge.exe ends when its dialog closes");
  CheckDebuggerOutput(imgmerge, session);
  return Finish();
}
