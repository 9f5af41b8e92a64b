/*
 * Keeps files as byte vectors in a map keyed by path, so code written against FileSystem can run
 * without a disk. An open file holds its path and position but no bytes: it looks up contents and
 * faults on each call, so a fault set after opening still takes effect. The file system must
 * outlive the files it opened, as they refer back to it and count themselves in openFiles_.
 */
#include "MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

class MemoryFileSystem::MemoryFile final : public File {
public:
    MemoryFile(MemoryFileSystem& owner, const std::string& path) : owner_(owner), path_(path) { ++owner_.openFiles_; }
    ~MemoryFile() override { --owner_.openFiles_; }

    bool Size(uint64_t& size) override {
        if (faults().size) return false;
        size = bytes().size();
        return true;
    }

    bool Read(void* buffer, size_t count, size_t& done) override {
        done = 0;
        if (faults().read) return false;
        const Bytes& content = bytes();
        // The inner min keeps the subtraction from wrapping when the position lies past the end:
        // at position 8 of 5 bytes it gives 5 - 5 = 0 bytes read.
        done = std::min(count, content.size() - std::min(position_, content.size()));
        if (done) std::memcpy(buffer, content.data() + position_, done);
        position_ += done;
        return true;
    }

    bool Write(const void* data, size_t count, size_t& done) override {
        done = 0;
        if (faults().write) return false;
        // A limit of 4 on a 10-byte write stores 4 and still returns true, which tests whether the
        // caller checks done.
        done = std::min(count, faults().writeLimit);
        Bytes& content = bytes();
        // Only grows the file; bytes beyond the written range stay until Truncate.
        if (content.size() < position_ + done) content.resize(position_ + done);
        if (done) std::memcpy(content.data() + position_, data, done);
        position_ += done;
        return true;
    }

    bool Truncate() override {
        if (faults().truncate) return false;
        bytes().resize(position_);
        return true;
    }

private:
    // Indexing creates a missing entry, so the lookup cannot fail.
    Bytes& bytes() { return owner_.files_[path_]; }
    Faults& faults() { return owner_.faults_[path_]; }

    MemoryFileSystem& owner_;
    std::string path_;
    size_t position_ = 0;
};

FilePtr MemoryFileSystem::Open(const std::string& path, OpenMode mode, OpenStatus* status) {
    auto report = [&](OpenStatus s) {
        if (status) *status = s;
    };
    if (faults_[path].open) return report(OpenStatus::Failed), nullptr;
    const bool exists = Exists(path);
    switch (mode) {
    case OpenMode::ReadOpenAlways:
        // The bare index expression is what creates the empty file.
        if (!exists) files_[path];
        break;
    case OpenMode::ReadWriteCreateAlways:
        files_[path].clear();
        break;
    case OpenMode::ReadWriteCreateNew:
        if (exists) return report(OpenStatus::Exists), nullptr;
        files_[path];
        break;
    case OpenMode::ReadWriteOverwrite:
        // Creates an absent file and leaves an existing one's bytes alone.
        files_[path];
        break;
    case OpenMode::ReadWriteExisting:
    case OpenMode::ReadExisting:
        if (!exists) return report(OpenStatus::Failed), nullptr;
        break;
    }
    report(OpenStatus::Ok);
    return FilePtr(new MemoryFile(*this, path));
}
