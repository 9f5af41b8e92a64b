// The file layer: the only way the tools' cores reach files, so each
// platform supplies one implementation and tests supply doubles. Every call
// that can fail says why (FileError); a kind of None is success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteBuffer.h"
#include "platform/FileError.h"

enum class OpenMode : uint8_t {
  ReadOpenAlways,  // read; an absent file is created empty first
  ReadWriteCreateAlways,  // read and write; an existing file is emptied
  ReadWriteCreateNew,  // read and write; fails with Exists when the file is there
  ReadWriteExisting,  // read and write; the file must exist
  ReadExisting,  // read; the file must exist
  // Read and write; created when absent, an existing file kept as it is.
  // Writing over it and then Truncate leaves exactly the new bytes, without
  // freeing and reallocating its blocks as emptying it first would.
  ReadWriteOverwrite,
};

class File {
 public:
  virtual ~File() = default;  // closes
  virtual FileError Size(uint64_t &size) = 0;
  // One read or write of count bytes; done tells how many went through.
  // Fewer than count is no failure: a read may meet the end of the file.
  virtual FileError Read(void *buffer, size_t count, size_t &done) = 0;
  virtual FileError Write(const void *data, size_t count, size_t &done) = 0;
  // Ends the file where the reads and writes have got to.
  virtual FileError Truncate() = 0;

  // Exactly count bytes, or ShortRead when the file ends first.
  FileError ReadExactly(void *buffer, size_t count)
  {
    size_t done = 0;
    FileError error = Read(buffer, count, done);
    if (!error.failed() && done != count) error.kind = FileErrorKind::ShortRead;
    return error;
  }

  // The first size bytes in one buffer, empty when they cannot all be read
  // (error, when given, tells why; it stays None when the memory could not
  // be had). Read, never mapped: a mapping would crash the reader if
  // another program shortened the file meanwhile.
  ByteBuffer ReadAll(size_t size, FileError *error = nullptr)
  {
    ByteBuffer buffer = ByteBuffer::Allocate(size);
    if (!buffer) return ByteBuffer();
    FileError read = ReadExactly(buffer.data(), size);
    if (!read.failed()) return buffer;
    if (error) *error = std::move(read);
    return ByteBuffer();
  }
};

using FilePtr = std::unique_ptr<File>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Null on failure; error, when given, tells why (Exists for a
  // create-new that found the file). A folder's name never opens.
  virtual FilePtr Open(const std::string &path, OpenMode mode, FileError *error = nullptr) = 0;
};

// The file system of the platform the program was built for.
FileSystem &HostFileSystem();
