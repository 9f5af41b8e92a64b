// An in-memory file system for tests, with faults to inject per path: each
// names the failure its call reports, of any kind and with any words.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

class MemoryFileSystem final : public FileSystem {
 public:
  using Bytes = std::vector<uint8_t>;

  // A fault of kind None is no fault.
  struct Faults {
    FileError open;  // every open of the path fails so
    FileError size;
    FileError read;  // the read fails so, nothing read
    FileError write;  // the write fails so, nothing written
    FileError truncate;  // cutting the file to length fails so, nothing cut
    // Each read gives at most this many bytes and reports success, as
    // when another program shortens the file meanwhile.
    size_t readLimit = SIZE_MAX;
    // Each write stores at most this many bytes and reports success.
    size_t writeLimit = SIZE_MAX;
  };

  void Put(const std::string &path, Bytes bytes) { files_[path] = std::move(bytes); }
  void Put(const std::string &path, const std::string &text) { Put(path, Bytes(text.begin(), text.end())); }
  bool Exists(const std::string &path) const { return files_.count(path) != 0; }
  const Bytes &Contents(const std::string &path) const { return files_.at(path); }
  size_t FileCount() const { return files_.size(); }
  Faults &FaultsFor(const std::string &path) { return faults_[path]; }
  // Files still open; a leak shows here.
  int OpenFiles() const { return openFiles_; }

  // An absent file that must exist is NotFound; a create-new of a present
  // one is Exists; the path's open fault comes before either.
  FilePtr Open(const std::string &path, OpenMode mode, FileError *error) override;

 private:
  class MemoryFile;
  std::map<std::string, Bytes> files_;
  std::map<std::string, Faults> faults_;
  int openFiles_ = 0;
};
