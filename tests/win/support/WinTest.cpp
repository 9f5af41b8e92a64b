#include "WinTest.h"

#include <cstdio>
#include <vector>

namespace wintest {

namespace {

// Plain counters without a lock: checks belong on one thread at a time.
int passed = 0;
int failed = 0;

constexpr DWORD kMessageTimeoutMs = 5000;
constexpr DWORD kPollMs = 20;

// Ids in the common file dialog's template.
constexpr int kFileNameCombo = 0x47c;  // cmb13
constexpr int kFileNameEdit = 0x480;  // edt1

bool IsDialogClass(HWND window)
{
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return std::wstring(name) == L"#32770";
}

struct Search {
  DWORD processId;
  const WindowTest *test;
  HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM context)
{
  auto *search = reinterpret_cast<Search *>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window) || !IsDialogClass(window)) return TRUE;
  if (!(*search->test)(window)) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK FindEdit(HWND window, LPARAM context)
{
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) != L"Edit") return TRUE;
  *reinterpret_cast<HWND *>(context) = window;
  return FALSE;
}

// The name box is an edit of its own, or sits inside the (extended) combo box.
HWND FileNameEdit(HWND dialog)
{
  if (HWND edit = GetDlgItem(dialog, kFileNameEdit)) return edit;
  HWND edit = nullptr;
  if (HWND combo = GetDlgItem(dialog, kFileNameCombo))
    EnumChildWindows(combo, FindEdit, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

}  // namespace

bool Check(bool ok, const std::string &what)
{
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
  }
  return ok;
}

bool CheckText(const std::wstring &actual, const std::wstring &expected, const std::string &what)
{
  return Check(actual == expected, what + ": got \"" + Utf8(actual) + "\", want \"" + Utf8(expected) + "\"");
}

int Finish()
{
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 && passed > 0 ? 0 : 1;
}

std::string Utf8(const std::wstring &text)
{
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &out[0], needed, nullptr, nullptr);
  return out;
}

bool WaitUntil(const std::function<bool()> &condition, DWORD limitMs)
{
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(kPollMs);
  }
}

HWND FindDialog(DWORD processId, const WindowTest &test)
{
  Search search{processId, &test, nullptr};
  EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForDialog(DWORD processId, const WindowTest &test)
{
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindDialog(processId, test)) != nullptr; });
  return found;
}

bool HasChild(HWND dialog, int id)
{
  return GetDlgItem(dialog, id) != nullptr;
}

bool HasCaption(HWND window, const std::wstring &caption)
{
  return Text(window) == caption;
}

std::wstring Text(HWND window)
{
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length)) {
    return L"<no answer>";
  }
  std::vector<wchar_t> text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      kMessageTimeoutMs, &copied);
  return std::wstring(text.data(), copied);
}

std::wstring ItemText(HWND dialog, int id)
{
  return Text(GetDlgItem(dialog, id));
}

void SetItemText(HWND dialog, int id, const std::wstring &text)
{
  SendItem(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT SendItem(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
  DWORD_PTR result = 0;
  SendMessageTimeoutW(GetDlgItem(dialog, id), message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result);
  return static_cast<LRESULT>(result);
}

void Click(HWND dialog, int id)
{
  PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool WaitForItemText(HWND dialog, int id, const std::wstring &expected)
{
  return WaitUntil([&] { return ItemText(dialog, id) == expected; });
}

std::wstring ComboSelection(HWND dialog, int id)
{
  const LRESULT index = SendItem(dialog, id, CB_GETCURSEL);
  if (index < 0) return L"<none>";
  const LRESULT length = SendItem(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  std::vector<wchar_t> text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
  SendItem(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  return std::wstring(text.data());
}

bool AnswerFileDialog(DWORD processId, const std::wstring &name)
{
  const HWND dialog = WaitForDialog(processId, [](HWND window) { return FileNameEdit(window) != nullptr; });
  if (!dialog) return false;
  if (name.empty()) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  } else {
    SendMessageTimeoutW(FileNameEdit(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, nullptr);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
}

bool AnswerMessageBox(DWORD processId, const std::wstring &caption, int buttonId)
{
  const HWND box = WaitForDialog(processId, [&](HWND window) { return HasCaption(window, caption); });
  if (!box) return false;
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), 0);
  return WaitUntil([&] { return !IsWindow(box); });
}

Program::Program(const std::wstring &exePath, DebugOutputs debugOutputs) : exePath_(exePath)
{
  InitializeCriticalSection(&lock_);
  if (debugOutputs == DebugOutputs::Ignore) {
    Launch(0);
    return;
  }
  // A debugger must wait for the events on the thread that started the program.
  launched_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  debugger_ = CreateThread(nullptr, 0, Debug, this, 0, nullptr);
  WaitForSingleObject(launched_, kWaitMs);
}

Program::~Program()
{
  if (info_.hProcess) {
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    if (debugger_) WaitForSingleObject(debugger_, kWaitMs);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  if (debugger_) CloseHandle(debugger_);
  if (launched_) CloseHandle(launched_);
  DeleteCriticalSection(&lock_);
}

void Program::Launch(DWORD flags)
{
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring commandLine = L"\"" + exePath_ + L"\"";
  if (!CreateProcessW(exePath_.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                      &info_)) {
    info_ = PROCESS_INFORMATION{};
  }
}

DWORD WINAPI Program::Debug(void *self)
{
  auto *program = static_cast<Program *>(self);
  program->Launch(DEBUG_ONLY_THIS_PROCESS);
  SetEvent(program->launched_);
  if (!program->Started()) return 0;
  for (;;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, INFINITE)) return 0;
    DWORD status = DBG_CONTINUE;
    if (event.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) program->KeepDebugString(event);
    if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
    if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile) {
      CloseHandle(event.u.CreateProcessInfo.hFile);
    }
    // The program's own exceptions go back to it; the first breakpoint is ours.
    if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
        event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
      status = DBG_EXCEPTION_NOT_HANDLED;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return 0;
  }
}

// The system hands the string over as UTF-16 or in the code page.
void Program::KeepDebugString(const DEBUG_EVENT &event)
{
  const OUTPUT_DEBUG_STRING_INFO &info = event.u.DebugString;
  const size_t unit = info.fUnicode ? sizeof(wchar_t) : 1;
  std::string raw(static_cast<size_t>(info.nDebugStringLength) * unit, '\0');
  SIZE_T read = 0;
  if (!ReadProcessMemory(info_.hProcess, info.lpDebugStringData, &raw[0], raw.size(), &read)) return;
  raw.resize(read);
  std::wstring text;
  if (info.fUnicode) {
    text.assign(reinterpret_cast<const wchar_t *>(raw.data()), raw.size() / sizeof(wchar_t));
  } else {
    text.resize(raw.size());
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), &text[0],
                                                        static_cast<int>(text.size()))));
  }
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  EnterCriticalSection(&lock_);
  debugStrings_.push_back(text);
  LeaveCriticalSection(&lock_);
}

std::vector<std::wstring> Program::DebugStrings() const
{
  EnterCriticalSection(&lock_);
  std::vector<std::wstring> strings = debugStrings_;
  LeaveCriticalSection(&lock_);
  return strings;
}

int Program::WaitForExit()
{
  if (WaitForSingleObject(info_.hProcess, kWaitMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return static_cast<int>(code);
}

std::wstring JoinPath(const std::wstring &folder, const std::wstring &name)
{
  return folder + L"\\" + name;
}

std::wstring MakeTempFolder(const std::wstring &name)
{
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // Process ids come back; a folder left by an earlier run must not be reused.
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring folder =
        std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return folder;
  }
}

bool MakeFolder(const std::wstring &path)
{
  return CreateDirectoryW(LongPath(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring LongPath(const std::wstring &path)
{
  return path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0 ? path : L"\\\\?\\" + path;
}

bool WriteBytes(const std::wstring &path, const std::string &bytes)
{
  const HANDLE file =
      CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool ReadBytes(const std::wstring &path, std::string &bytes)
{
  bytes.clear();
  const HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  const bool ok = bytes.empty() ||
                  (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
  CloseHandle(file);
  return ok;
}

bool FileExists(const std::wstring &path)
{
  return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SaveScreenshot(HWND window, const std::wstring &name)
{
  wchar_t folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"ZM740_SHOTS", folder, MAX_PATH) == 0 || folder[0] == 0) return;
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(500);  // let the other process paint; a picture, not a check

  RECT rect{};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();

  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  header.bfSize = header.bfOffBits + imageSize;
  std::string file(reinterpret_cast<const char *>(&header), sizeof(header));
  file.append(reinterpret_cast<const char *>(&info.bmiHeader), sizeof(info.bmiHeader));
  file.append(static_cast<const char *>(bits), imageSize);
  WriteBytes(JoinPath(folder, name + L".bmp"), file);

  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

std::wstring MissingGlyphsInFont(HFONT font, const std::wstring &text)
{
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  std::vector<WORD> glyphs(text.size());
  std::wstring missing;
  if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
      GDI_ERROR) {
    missing = text;
  } else {
    for (size_t i = 0; i < text.size(); ++i) {
      if (glyphs[i] == 0xFFFF) missing += text[i];
    }
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return missing;
}

namespace {

HFONT FontOf(HWND window)
{
  const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

}  // namespace

std::wstring MissingGlyphs(HWND window, const std::wstring &text)
{
  return MissingGlyphsInFont(FontOf(window), text);
}

bool FitsOneLine(HWND window, const std::wstring &text)
{
  const HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, FontOf(window));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  RECT client{};
  GetClientRect(window, &client);
  return extent.cx <= client.right;
}

}  // namespace wintest
