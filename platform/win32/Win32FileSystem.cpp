#include <windows.h>

#include <limits>

#include "platform/FileSystem.h"
#include "platform/Utf16.h"

namespace {

// Paths of MAX_PATH characters and more reach the file system only through the
// \\?\ form, which takes no relative parts: make the path absolute first.
bool ToSystemPath(const std::string &utf8, std::wstring &path)
{
  std::wstring wide;
  if (!Utf8ToUtf16(utf8, wide) || wide.empty()) return false;
  if (wide.size() < MAX_PATH - 12) {
    path = wide;
    return true;
  }
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) return false;
  full.resize(length);
  if (full.compare(0, 4, L"\\\\?\\") == 0) {
    path = full;
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    path = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    path = L"\\\\?\\" + full;
  }
  return true;
}

// The system's own words for an error code, without the line end it ends in.
std::string SystemText(DWORD code)
{
  wchar_t *text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring words = length ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) words.pop_back();
  return Narrow(words);
}

// A Win32 error code as the layer's kind, with the system's words for it.
FileError ErrorFrom(DWORD code, FileErrorKind otherwise)
{
  FileErrorKind kind = otherwise;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      kind = FileErrorKind::NotFound;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      kind = FileErrorKind::Exists;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      kind = FileErrorKind::PermissionDenied;
      break;
    case ERROR_DIRECTORY:
      kind = FileErrorKind::NotDirectory;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      kind = FileErrorKind::BadName;
      break;
    default:
      break;
  }
  return FileError{kind, SystemText(code)};
}

class Win32File final : public File {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { CloseHandle(handle_); }
  Win32File(const Win32File &) = delete;
  Win32File &operator=(const Win32File &) = delete;

  FileError Size(uint64_t &size) override
  {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(handle_, &value)) return ErrorFrom(GetLastError(), FileErrorKind::ReadFailed);
    size = static_cast<uint64_t>(value.QuadPart);
    return {};
  }

  FileError Read(void *buffer, size_t count, size_t &done) override
  {
    return Transfer(count, done, FileErrorKind::ReadFailed, [&](size_t at, DWORD n, DWORD &moved) {
      return ReadFile(handle_, static_cast<char *>(buffer) + at, n, &moved, nullptr);
    });
  }

  FileError Write(const void *data, size_t count, size_t &done) override
  {
    return Transfer(count, done, FileErrorKind::WriteFailed, [&](size_t at, DWORD n, DWORD &moved) {
      return WriteFile(handle_, static_cast<const char *>(data) + at, n, &moved, nullptr);
    });
  }

  FileError Truncate() override
  {
    if (!SetEndOfFile(handle_)) return ErrorFrom(GetLastError(), FileErrorKind::WriteFailed);
    return {};
  }

 private:
  // One call moves at most 4 GiB - 1; carry on until all, an error or end of file.
  template <typename Step>
  static FileError Transfer(size_t count, size_t &done, FileErrorKind failure, Step step)
  {
    done = 0;
    while (done < count) {
      const size_t left = count - done;
      const DWORD n =
          left > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max() : static_cast<DWORD>(left);
      DWORD moved = 0;
      // The kind is the direction's: a code here says nothing of the name.
      if (!step(done, n, moved)) return FileError{failure, SystemText(GetLastError())};
      if (moved == 0) break;
      done += moved;
    }
    return {};
  }

  HANDLE handle_;
};

struct OpenRequest {
  DWORD access;
  DWORD share;
  DWORD disposition;
};

OpenRequest RequestFor(OpenMode mode)
{
  constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (mode) {
    case OpenMode::ReadOpenAlways:
      return {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS};
    case OpenMode::ReadWriteCreateAlways:
      return {kReadWrite, kShareAll, CREATE_ALWAYS};
    case OpenMode::ReadWriteCreateNew:
      return {kReadWrite, FILE_SHARE_READ, CREATE_NEW};
    case OpenMode::ReadWriteExisting:
      return {kReadWrite, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::ReadExisting:
      return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::ReadWriteOverwrite:
      return {kReadWrite, kShareAll, OPEN_ALWAYS};
  }
  return {0, 0, OPEN_EXISTING};
}

class Win32FileSystem final : public FileSystem {
 public:
  FilePtr Open(const std::string &path, OpenMode mode, FileError *error) override
  {
    auto fail = [&](FileError why) {
      if (error) *error = std::move(why);
      return nullptr;
    };
    std::wstring systemPath;
    if (!ToSystemPath(path, systemPath)) return fail(FileError{FileErrorKind::BadName});
    const OpenRequest request = RequestFor(mode);
    const HANDLE handle = CreateFileW(systemPath.c_str(), request.access, request.share, nullptr, request.disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // A folder's name is refused as access denied; the name's attributes tell which it was.
      if (code == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(systemPath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
          return fail(FileError{FileErrorKind::IsDirectory});
      }
      return fail(ErrorFrom(code, FileErrorKind::Other));
    }
    if (error) *error = FileError{};
    return FilePtr(new Win32File(handle));
  }
};

}  // namespace

FileSystem &HostFileSystem()
{
  static Win32FileSystem fileSystem;
  return fileSystem;
}
