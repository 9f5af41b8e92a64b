/*
 * Implements the file layer on Win32 handles. Open converts the UTF-8 path to a form CreateFileW
 * accepts, looks up access, sharing and disposition for the mode, and wraps the handle in a
 * Win32File that closes it when destroyed. Reads and writes advance the handle's one file pointer,
 * and Truncate cuts the file there.
 */
#include <windows.h>

#include <limits>

#include "platform/FileSystem.h"
#include "platform/Utf16.h"

namespace {

// Paths of MAX_PATH characters and more reach the file system only through the
// \\?\ form, which takes no relative parts: make the path absolute first.
bool ToSystemPath(const std::string& utf8, std::wstring& path) {
    std::wstring wide;
    if (!Utf8ToUtf16(utf8, wide) || wide.empty()) return false;
    // MAX_PATH is 260, so names of up to 247 characters pass through unchanged.
    if (wide.size() < MAX_PATH - 12) {
        path = wide;
        return true;
    }
    // Without a buffer the call returns the size including the terminator; the second call returns
    // the length without it. A length not below needed therefore means the path did not fit.
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) return false;
    full.resize(length);
    // A path already in the long form must not get the prefix twice.
    if (full.compare(0, 4, L"\\\\?\\") == 0) {
        path = full;
    } else if (full.compare(0, 2, L"\\\\") == 0) {
        // A share such as \\server\share\a.hex becomes \\?\UNC\server\share\a.hex: substr(2) drops
        // the two leading backslashes.
        path = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
        // A drive path such as C:\work\a.hex becomes \\?\C:\work\a.hex.
        path = L"\\\\?\\" + full;
    }
    return true;
}

class Win32File final : public File {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override { CloseHandle(handle_); }
    // A copy would close the same handle a second time.
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    bool Size(uint64_t& size) override {
        LARGE_INTEGER value;
        if (!GetFileSizeEx(handle_, &value)) return false;
        size = static_cast<uint64_t>(value.QuadPart);
        return true;
    }

    bool Read(void* buffer, size_t count, size_t& done) override {
        return Transfer(count, done, [&](size_t at, DWORD n, DWORD& moved) {
            return ReadFile(handle_, static_cast<char*>(buffer) + at, n, &moved, nullptr);
        });
    }

    bool Write(const void* data, size_t count, size_t& done) override {
        return Transfer(count, done, [&](size_t at, DWORD n, DWORD& moved) {
            return WriteFile(handle_, static_cast<const char*>(data) + at, n, &moved, nullptr);
        });
    }

    bool Truncate() override { return SetEndOfFile(handle_) != 0; }

private:
    // One call moves at most 4 GiB - 1; carry on until all, an error or end of file.
    template <typename Step>
    static bool Transfer(size_t count, size_t& done, Step step) {
        done = 0;
        while (done < count) {
            const size_t left = count - done;
            // For 5 GiB the first step asks for 4294967295 bytes and, if all of them move, the
            // second for the remaining 1073741825.
            const DWORD n = left > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max()
                                                                     : static_cast<DWORD>(left);
            DWORD moved = 0;
            if (!step(done, n, moved)) return false;
            // Nothing moved without an error means end of file: the result is true with done below
            // count, so callers must compare them.
            if (moved == 0) break;
            done += moved;
        }
        return true;
    }

    HANDLE handle_;
};

// The CreateFileW arguments that depend on the open mode.
struct OpenRequest {
    DWORD access;
    DWORD share;
    DWORD disposition;
};

OpenRequest RequestFor(OpenMode mode) {
    constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
    // Sharing writes as well lets the open succeed while another program holds the file open for
    // writing, provided that program shares it too. With FILE_SHARE_READ alone such an open fails.
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (mode) {
    case OpenMode::ReadOpenAlways: return {GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS};
    case OpenMode::ReadWriteCreateAlways: return {kReadWrite, kShareAll, CREATE_ALWAYS};
    case OpenMode::ReadWriteCreateNew: return {kReadWrite, FILE_SHARE_READ, CREATE_NEW};
    case OpenMode::ReadWriteExisting: return {kReadWrite, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::ReadExisting: return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::ReadWriteOverwrite: return {kReadWrite, kShareAll, OPEN_ALWAYS};
    }
    // Reached only by a value outside the enumeration.
    return {0, 0, OPEN_EXISTING};
}

class Win32FileSystem final : public FileSystem {
public:
    FilePtr Open(const std::string& path, OpenMode mode, OpenStatus* status) override {
        // Set first so that a path that cannot be converted also reports Failed.
        if (status) *status = OpenStatus::Failed;
        std::wstring systemPath;
        if (!ToSystemPath(path, systemPath)) return nullptr;
        const OpenRequest request = RequestFor(mode);
        const HANDLE handle = CreateFileW(systemPath.c_str(), request.access, request.share, nullptr,
                                          request.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // Read at once, before another system call can replace it, and only on failure:
            // CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS on success too.
            const DWORD error = GetLastError();
            if (status && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) *status = OpenStatus::Exists;
            return nullptr;
        }
        if (status) *status = OpenStatus::Ok;
        return FilePtr(new Win32File(handle));
    }
};

}  // namespace

// One instance, built on the first call, serves the whole program; callers do not own it.
FileSystem& HostFileSystem() {
    static Win32FileSystem fileSystem;
    return fileSystem;
}
