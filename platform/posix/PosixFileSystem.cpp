#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"

namespace {

// errno as the layer's kind, with the C library's words for it.
FileError ErrorFrom(int number, FileErrorKind otherwise)
{
  FileErrorKind kind = otherwise;
  switch (number) {
    case ENOENT:
      kind = FileErrorKind::NotFound;
      break;
    case EEXIST:
      kind = FileErrorKind::Exists;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      kind = FileErrorKind::PermissionDenied;
      break;
    case EISDIR:
      kind = FileErrorKind::IsDirectory;
      break;
    case ENOTDIR:
      kind = FileErrorKind::NotDirectory;
      break;
    case ENAMETOOLONG:
      kind = FileErrorKind::BadName;
      break;
    default:
      break;
  }
  return FileError{kind, std::strerror(number)};
}

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile &) = delete;
  PosixFile &operator=(const PosixFile &) = delete;

  FileError Size(uint64_t &size) override
  {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return ErrorFrom(errno, FileErrorKind::ReadFailed);
    size = static_cast<uint64_t>(info.st_size);
    return {};
  }

  FileError Read(void *buffer, size_t count, size_t &done) override
  {
    return Transfer(count, done, FileErrorKind::ReadFailed,
                    [&](size_t at, size_t n) { return ::read(fd_, static_cast<char *>(buffer) + at, n); });
  }

  FileError Write(const void *data, size_t count, size_t &done) override
  {
    return Transfer(count, done, FileErrorKind::WriteFailed,
                    [&](size_t at, size_t n) { return ::write(fd_, static_cast<const char *>(data) + at, n); });
  }

  FileError Truncate() override
  {
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end < 0) return ErrorFrom(errno, FileErrorKind::WriteFailed);
    struct stat info;
    // Already that long (the usual rewrite of the same image): nothing to cut.
    if (::fstat(fd_, &info) == 0 && info.st_size == end) return {};
    if (::ftruncate(fd_, end) != 0) return ErrorFrom(errno, FileErrorKind::WriteFailed);
    return {};
  }

 private:
  // POSIX may move fewer bytes than asked; carry on until all, an error or end of file.
  template <typename Step>
  static FileError Transfer(size_t count, size_t &done, FileErrorKind failure, Step step)
  {
    done = 0;
    while (done < count) {
      const ssize_t n = step(done, count - done);
      if (n < 0 && errno == EINTR) continue;
      // The kind is the direction's: EISDIR or EACCES here say nothing of the name.
      if (n < 0) return FileError{failure, std::strerror(errno)};
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return {};
  }

  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  FilePtr Open(const std::string &path, OpenMode mode, FileError *error) override
  {
    auto fail = [&](FileError why) {
      if (error) *error = std::move(why);
      return nullptr;
    };
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::ReadOpenAlways:
        flags |= O_RDONLY | O_CREAT;
        break;
      case OpenMode::ReadWriteCreateAlways:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
      case OpenMode::ReadWriteCreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
      case OpenMode::ReadWriteExisting:
        flags |= O_RDWR;
        break;
      case OpenMode::ReadExisting:
        flags |= O_RDONLY;
        break;
      case OpenMode::ReadWriteOverwrite:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return fail(ErrorFrom(errno, FileErrorKind::Other));
    // A folder opens for reading here, and only its first read would
    // fail; say so at the open, as Windows does.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return fail(ErrorFrom(EISDIR, FileErrorKind::Other));
    }
    if (error) *error = FileError{};
    return FilePtr(new PosixFile(fd));
  }
};

}  // namespace

FileSystem &HostFileSystem()
{
  static PosixFileSystem fileSystem;
  return fileSystem;
}
