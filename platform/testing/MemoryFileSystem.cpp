#include "MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

class MemoryFileSystem::MemoryFile final : public File {
 public:
  MemoryFile(MemoryFileSystem &owner, const std::string &path) : owner_(owner), path_(path) { ++owner_.openFiles_; }
  ~MemoryFile() override { --owner_.openFiles_; }

  FileError Size(uint64_t &size) override
  {
    if (faults().size.failed()) return faults().size;
    size = bytes().size();
    return {};
  }

  FileError Read(void *buffer, size_t count, size_t &done) override
  {
    done = 0;
    if (faults().read.failed()) return faults().read;
    const Bytes &content = bytes();
    done = std::min({count, content.size() - std::min(position_, content.size()), faults().readLimit});
    if (done) std::memcpy(buffer, content.data() + position_, done);
    position_ += done;
    return {};
  }

  FileError Write(const void *data, size_t count, size_t &done) override
  {
    done = 0;
    if (faults().write.failed()) return faults().write;
    done = std::min(count, faults().writeLimit);
    Bytes &content = bytes();
    if (content.size() < position_ + done) content.resize(position_ + done);
    if (done) std::memcpy(content.data() + position_, data, done);
    position_ += done;
    return {};
  }

  FileError Truncate() override
  {
    if (faults().truncate.failed()) return faults().truncate;
    bytes().resize(position_);
    return {};
  }

 private:
  Bytes &bytes() { return owner_.files_[path_]; }
  Faults &faults() { return owner_.faults_[path_]; }

  MemoryFileSystem &owner_;
  std::string path_;
  size_t position_ = 0;
};

FilePtr MemoryFileSystem::Open(const std::string &path, OpenMode mode, FileError *error)
{
  auto fail = [&](FileError why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (faults_[path].open.failed()) return fail(faults_[path].open);
  const bool exists = Exists(path);
  switch (mode) {
    case OpenMode::ReadOpenAlways:
      if (!exists) files_[path];
      break;
    case OpenMode::ReadWriteCreateAlways:
      files_[path].clear();
      break;
    case OpenMode::ReadWriteCreateNew:
      if (exists) return fail(FileError{FileErrorKind::Exists});
      files_[path];
      break;
    case OpenMode::ReadWriteOverwrite:
      files_[path];
      break;
    case OpenMode::ReadWriteExisting:
    case OpenMode::ReadExisting:
      if (!exists) return fail(FileError{FileErrorKind::NotFound});
      break;
  }
  if (error) *error = FileError{};
  return FilePtr(new MemoryFile(*this, path));
}
