// An in-memory file system for tests, with faults to inject per path.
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

    struct Faults {
        bool open = false;   // every open of the path fails
        bool size = false;
        bool read = false;   // the read reports failure
        bool write = false;  // the write reports failure, nothing written
        bool truncate = false;  // cutting the file to length fails, nothing cut
        // Each write stores at most this many bytes and reports success.
        size_t writeLimit = SIZE_MAX;
    };

    void Put(const std::string& path, Bytes bytes) { files_[path] = std::move(bytes); }
    void Put(const std::string& path, const std::string& text) { Put(path, Bytes(text.begin(), text.end())); }
    bool Exists(const std::string& path) const { return files_.count(path) != 0; }
    const Bytes& Contents(const std::string& path) const { return files_.at(path); }
    size_t FileCount() const { return files_.size(); }
    Faults& FaultsFor(const std::string& path) { return faults_[path]; }
    // Files still open; a leak shows here.
    int OpenFiles() const { return openFiles_; }

    FilePtr Open(const std::string& path, OpenMode mode, OpenStatus* status) override;

private:
    class MemoryFile;
    std::map<std::string, Bytes> files_;
    std::map<std::string, Faults> faults_;
    int openFiles_ = 0;
};
