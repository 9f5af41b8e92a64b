#include "FlashFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace emu {

namespace {

std::string Why(const std::string &path, const char *what)
{
  return path + ": " + what + ": " + std::strerror(errno);
}

// pread or pwrite until all `length` bytes at `at` are through.
template <typename Bytes, typename Transfer>
bool TransferAll(Transfer transfer, int fd, Bytes *bytes, std::size_t length, off_t at)
{
  while (length != 0) {
    const ssize_t n = transfer(fd, bytes, length, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    at += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t *bytes, std::size_t length, off_t at)
{
  return TransferAll(pwrite, fd, bytes, length, at);
}

bool ReadAll(int fd, std::uint8_t *bytes, std::size_t length)
{
  return TransferAll(pread, fd, bytes, length, 0);
}

}  // namespace

FlashFile::~FlashFile()
{
  if (nor_ != nullptr) nor_->StopListening(this);
  if (fd_ >= 0) close(fd_);
}

std::string FlashFile::Open(const std::string &path, std::vector<std::uint8_t> &flash, sim::NorFlash &nor)
{
  path_ = path;
  fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  existed_ = fd_ >= 0;
  if (existed_) {
    struct stat about;
    if (fstat(fd_, &about) != 0) return Why(path, "cannot look at it");
    if (static_cast<std::uint64_t>(about.st_size) != sim::NorFlash::kBytes)
      return path + ": " + std::to_string(about.st_size) + " bytes, not a whole flash (" +
             std::to_string(sim::NorFlash::kBytes) + ")";
    flash.resize(sim::NorFlash::kBytes);
    if (!ReadAll(fd_, flash.data(), flash.size())) return Why(path, "cannot read it");
  } else {
    if (errno != ENOENT) return Why(path, "cannot open it");
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) return Why(path, "cannot create it");
    if (!WriteAll(fd_, flash.data(), flash.size(), 0)) return Why(path, "cannot write it");
  }
  nor.Load(flash);
  nor_ = &nor;
  nor.Listen(WriteBack, this);
  return "";
}

// Called for every change, on the emulator's thread; a failing file is
// reported once and the flash goes on without it.
void FlashFile::WriteBack(std::uint32_t address, std::uint32_t length, void *self)
{
  FlashFile &file = *static_cast<FlashFile *>(self);
  if (file.failed_ || WriteAll(file.fd_, file.nor_->Bytes() + address, length, address)) return;
  file.failed_ = true;
  std::fprintf(stderr, "zm740-board: %s\n", Why(file.path_, "cannot write the flash back").c_str());
}

}  // namespace emu
