/*
 * Implements the file layer on POSIX descriptors. Open turns a mode into open flags and wraps the
 * descriptor in a PosixFile, which owns it and closes it when destroyed. Reads and writes share
 * the descriptor's offset, and both go through one loop that hides partial transfers. Truncate
 * cuts at that same offset, so it belongs after the last write.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileSystem.h"

namespace {

class PosixFile final : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool Size(uint64_t& size) override {
        struct stat info;
        if (::fstat(fd_, &info) != 0) return false;
        size = static_cast<uint64_t>(info.st_size);
        return true;
    }

    bool Read(void* buffer, size_t count, size_t& done) override {
        return Transfer(count, done, [&](size_t at, size_t n) {
            return ::read(fd_, static_cast<char*>(buffer) + at, n);
        });
    }

    bool Write(const void* data, size_t count, size_t& done) override {
        return Transfer(count, done, [&](size_t at, size_t n) {
            return ::write(fd_, static_cast<const char*>(data) + at, n);
        });
    }

    bool Truncate() override {
        // Moving by zero from the current position only reports the offset.
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0) return false;
        struct stat info;
        // Already that long (the usual rewrite of the same image): nothing to cut.
        if (::fstat(fd_, &info) == 0 && info.st_size == end) return true;
        return ::ftruncate(fd_, end) == 0;
    }

private:
    // POSIX may move fewer bytes than asked; carry on until all, an error or end of file.
    template <typename Step>
    static bool Transfer(size_t count, size_t& done, Step step) {
        // With 10 bytes asked and a first step of 6, the second step is called with offset 6 and
        // count 4.
        done = 0;
        while (done < count) {
            const ssize_t n = step(done, count - done);
            // A signal interrupted the call before anything moved, so the same step is repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            // End of file still returns true with done below count; callers must compare the two
            // to notice a short read.
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int fd_;
};

class PosixFileSystem final : public FileSystem {
public:
    FilePtr Open(const std::string& path, OpenMode mode, OpenStatus* status) override {
        // Keeps the descriptor from leaking into programs started through exec.
        int flags = O_CLOEXEC;
        switch (mode) {
        case OpenMode::ReadOpenAlways: flags |= O_RDONLY | O_CREAT; break;
        case OpenMode::ReadWriteCreateAlways: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        // O_EXCL makes the existence check and the creation one atomic step; a file already there
        // fails with EEXIST, reported as Exists.
        case OpenMode::ReadWriteCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        case OpenMode::ReadWriteExisting: flags |= O_RDWR; break;
        case OpenMode::ReadExisting: flags |= O_RDONLY; break;
        case OpenMode::ReadWriteOverwrite: flags |= O_RDWR | O_CREAT; break;
        }
        // The permissions matter only when a file is created, and the process umask narrows them.
        const int fd = ::open(path.c_str(), flags, 0666);
        if (status) *status = fd >= 0 ? OpenStatus::Ok : errno == EEXIST ? OpenStatus::Exists : OpenStatus::Failed;
        if (fd < 0) return nullptr;
        return FilePtr(new PosixFile(fd));
    }
};

}  // namespace

// Constructed on the first call and shared by all callers, who must not delete it.
FileSystem& HostFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}
