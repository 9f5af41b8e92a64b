// The Win32 file layer on its own: UTF-8 names in and out of the system's
// code page, names far beyond MAX_PATH (absolute and relative), and what
// each open mode does with a present or an absent file.
#include <windows.h>

#include <string>

#include "WinTest.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"

using namespace wintest;

namespace {

FileSystem &files = HostFileSystem();

std::string Utf8Path(const std::wstring &path)
{
  return Narrow(path);
}

bool WriteThrough(const std::string &path, const std::string &bytes)
{
  FilePtr file = files.Open(path, OpenMode::ReadWriteCreateAlways);
  size_t done = 0;
  return file && !file->Write(bytes.data(), bytes.size(), done).failed() && done == bytes.size();
}

std::string ReadThrough(const std::string &path)
{
  FilePtr file = files.Open(path, OpenMode::ReadExisting);
  uint64_t size = 0;
  if (!file || file->Size(size).failed()) return "<cannot open>";
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  if (size > 0 && file->Read(&bytes[0], bytes.size(), done).failed()) return "<cannot read>";
  bytes.resize(done);
  return bytes;
}

void CheckNamesOutsideTheCodePage(const std::wstring &folder)
{
  const std::wstring name = JoinPath(folder, L"한글-\U0001F600-固件.bin");
  Check(WriteThrough(Utf8Path(name), "abc"), "a name outside code page 936 is created");
  std::string bytes;
  Check(ReadBytes(name, bytes) && bytes == "abc", "under exactly that name");
  Check(ReadThrough(Utf8Path(name)) == "abc", "and read back through the layer");
}

void CheckLongNames(const std::wstring &folder)
{
  std::wstring deep = folder;
  std::wstring relative;
  for (int level = 0; level < 10; ++level) {
    const std::wstring part = L"目录" + std::wstring(40, static_cast<wchar_t>(L'a' + level));
    deep = JoinPath(deep, part);
    relative += (relative.empty() ? L"" : L"\\") + part;
    MakeFolder(deep);
  }
  const std::wstring name = JoinPath(deep, L"image.bin");
  Check(name.size() > 400, "the name is longer than 400 characters");
  Check(WriteThrough(Utf8Path(name), "long"), "a long absolute name is created");
  Check(ReadThrough(Utf8Path(name)) == "long", "and read back");

  SetCurrentDirectoryW(folder.c_str());
  Check(ReadThrough(Utf8Path(JoinPath(relative, L"image.bin"))) == "long", "a long relative name is found");
}

void CheckOpenModes(const std::wstring &folder)
{
  const std::string absent = Utf8Path(JoinPath(folder, L"absent.bin"));
  FileError status;
  Check(!files.Open(absent, OpenMode::ReadExisting, &status) && status.kind == FileErrorKind::NotFound,
        "reading an absent file fails: not found");
  Check(!status.systemText.empty(), "in the system's words");
  Check(!files.Open(absent, OpenMode::ReadWriteExisting, &status) && status.kind == FileErrorKind::NotFound,
        "opening an absent file for writing fails: not found");
  Check(files.Open(absent, OpenMode::ReadOpenAlways, &status) && !status.failed(), "open-always opens an absent file");
  Check(ReadThrough(absent).empty(), "and leaves it there, empty");

  const std::string present = Utf8Path(JoinPath(folder, L"present.bin"));
  WriteThrough(present, "old");
  Check(!files.Open(present, OpenMode::ReadWriteCreateNew, &status) && status.kind == FileErrorKind::Exists,
        "create-new tells that the file exists");
  Check(ReadThrough(present) == "old", "and leaves it as it was");
  Check(files.Open(present, OpenMode::ReadWriteCreateAlways, &status) && !status.failed(),
        "create-always opens a present file");
  Check(ReadThrough(present).empty(), "and empties it");

  // Read back once closed: a reader may not share a file open for writing.
  WriteThrough(present, "old contents");
  FilePtr over = files.Open(present, OpenMode::ReadWriteOverwrite, &status);
  size_t done = 0;
  Check(over && !status.failed() && !over->Write("new", 3, done).failed() && done == 3,
        "overwrite opens a present file and writes at its start");
  over.reset();
  Check(ReadThrough(present) == "new contents", "without emptying it first");
  over = files.Open(present, OpenMode::ReadWriteOverwrite, &status);
  Check(over && !over->Write("abc", 3, done).failed() && !over->Truncate().failed(), "a file written over is cut");
  over.reset();
  Check(ReadThrough(present) == "abc", "to what was written");
  const std::string fresh = Utf8Path(JoinPath(folder, L"fresh.bin"));
  Check(files.Open(fresh, OpenMode::ReadWriteOverwrite, &status) && !status.failed(),
        "overwrite creates an absent file");
  Check(ReadThrough(fresh).empty(), "empty");
}

// Each failure says why at the first look, in the system's words where it has any.
void CheckReasons(const std::wstring &folder)
{
  FileError error;
  Check(!files.Open(Utf8Path(folder), OpenMode::ReadExisting, &error) && error.kind == FileErrorKind::IsDirectory,
        "a folder's name does not open for reading: is a directory");
  Check(!files.Open(Utf8Path(folder), OpenMode::ReadWriteOverwrite, &error) && error.kind == FileErrorKind::IsDirectory,
        "nor for writing");
  Check(
      !files.Open(Utf8Path(JoinPath(JoinPath(folder, L"无此目录"), L"x.bin")), OpenMode::ReadWriteOverwrite, &error) &&
          error.kind == FileErrorKind::NotFound && !error.systemText.empty(),
      "a file in an absent folder cannot be created: not found, in the system's words");

  const std::string ten = Utf8Path(JoinPath(folder, L"ten.bin"));
  WriteThrough(ten, "0123456789");
  FilePtr file = files.Open(ten, OpenMode::ReadExisting, &error);
  Check(file && !file->ReadAll(11, &error) && error.kind == FileErrorKind::ShortRead,
        "reading past the end is a short read");
  file.reset();
  // Windows refuses a second writer of a file opened without write sharing.
  FilePtr holder = files.Open(ten, OpenMode::ReadWriteExisting, &error);
  Check(holder && !error.failed(), "a file held open for writing");
  const bool refused = !files.Open(ten, OpenMode::ReadWriteExisting, &error);
  Check(refused && error.failed() && !error.systemText.empty(),
        "a second writer is refused, in the system's words: " + error.Text());
}

void CheckBadNames()
{
  FileError status;
  Check(!files.Open("", OpenMode::ReadOpenAlways, &status) && status.kind == FileErrorKind::BadName,
        "an empty name fails as a bad name");
  Check(!files.Open("bad\xff\xfe.hex", OpenMode::ReadOpenAlways, &status) && status.kind == FileErrorKind::BadName,
        "a name that is not UTF-8 fails as a bad name instead of creating a mangled name");
}

}  // namespace

int wmain()
{
  const std::wstring folder = MakeTempFolder(L"文件层");
  CheckNamesOutsideTheCodePage(folder);
  CheckLongNames(folder);
  CheckOpenModes(folder);
  CheckReasons(folder);
  CheckBadNames();
  return Finish();
}
