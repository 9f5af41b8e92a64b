#include "ExeResources.h"

#include <cstdio>
#include <cstring>

#include "WinTest.h"

namespace wintest {

namespace {

std::string VersionText(const WORD (&parts)[4])
{
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
  return text;
}

std::string VersionText(DWORD high, DWORD low)
{
  const WORD parts[4] = {HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low)};
  return VersionText(parts);
}

void CheckVersion(const std::string &actual, const std::string &expected, const std::string &what)
{
  Check(actual == expected, what + " (got " + actual + ", want " + expected + ")");
}

// Skips a menu or class field of a dialog template: none, an ordinal, or a string.
const WORD *SkipNameOrOrdinal(const WORD *at)
{
  if (*at == 0x0000) return at + 1;
  if (*at == 0xFFFF) return at + 2;
  while (*at != 0) ++at;
  return at + 1;
}

const WORD *SkipString(const WORD *at)
{
  while (*at != 0) ++at;
  return at + 1;
}

}  // namespace

void CheckDialogFont(const std::wstring &exePath, WORD id, const std::wstring &face, WORD points)
{
  const std::string what = "dialog " + std::to_string(id) + " font";
  const HMODULE module = LoadLibraryExW(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!Check(module != nullptr, "the exe loads as data")) return;
  const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  const auto *words = resource ? static_cast<const WORD *>(LockResource(LoadResource(module, resource))) : nullptr;
  // DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style,
  // style, item count, x, y, cx, cy; then menu, class, title, and the font.
  if (Check(words != nullptr && words[0] == 1 && words[1] == 0xFFFF,
            "dialog " + std::to_string(id) + " is an extended template")) {
    DWORD style;
    std::memcpy(&style, words + 6, sizeof style);
    if (Check((style & DS_SETFONT) != 0, what + ": the template sets a font")) {
      const WORD *at = SkipString(SkipNameOrOrdinal(SkipNameOrOrdinal(words + 13)));
      CheckEqual(at[0], points, what + " size");
      CheckText(reinterpret_cast<const wchar_t *>(at + 3), face, what + " face");  // after weight, italic and charset
    }
  }
  FreeLibrary(module);
}

void CheckVersionBlock(const std::wstring &exePath, const ExpectedVersion &want)
{
  const DWORD size = GetFileVersionInfoSizeW(exePath.c_str(), nullptr);
  if (!Check(size != 0, "the exe has a version block")) return;
  std::vector<BYTE> block(size);
  if (!Check(GetFileVersionInfoW(exePath.c_str(), 0, size, block.data()) != 0, "the version block reads")) return;

  void *value = nullptr;
  UINT length = 0;
  if (Check(VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO),
            "the version block has its fixed part")) {
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
    CheckVersion(VersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS), VersionText(want.fileVersion),
                 "file version");
    CheckVersion(VersionText(fixed->dwProductVersionMS, fixed->dwProductVersionLS), VersionText(want.productVersion),
                 "product version");
  }
  if (Check(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length == 4,
            "one translation")) {
    const auto *translation = static_cast<const WORD *>(value);
    CheckEqual(translation[0], want.language, "translation language");
    CheckEqual(translation[1], WORD{1200}, "translation code page");
  }
  wchar_t table[16];
  swprintf(table, 16, L"%04x04b0", want.language);
  for (const auto &[name, expected] : want.strings) {
    const std::wstring query = L"\\StringFileInfo\\" + std::wstring(table) + L"\\" + name;
    const bool found = VerQueryValueW(block.data(), query.c_str(), &value, &length) && length > 0;
    CheckText(found ? std::wstring(static_cast<const wchar_t *>(value)) : std::wstring(), expected,
              "version string " + Utf8(name));
  }
}

void CheckRequestedLevel(const std::wstring &exePath, const std::string &level)
{
  const HMODULE module = LoadLibraryExW(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!Check(module != nullptr, "the exe loads as data")) return;
  std::string manifest;
  if (const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    const auto *text = static_cast<const char *>(LockResource(LoadResource(module, resource)));
    if (text) manifest.assign(text, SizeofResource(module, resource));
  }
  FreeLibrary(module);
  if (!Check(!manifest.empty(), "the exe has a manifest")) return;
  Check(manifest.find("<requestedExecutionLevel level=\"" + level + "\"") != std::string::npos,
        "the manifest asks for level " + level);
}

}  // namespace wintest
