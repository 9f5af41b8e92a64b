// The file layer: the only way the tools' cores reach files, so each
// platform supplies one implementation and tests supply doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteBuffer.h"

enum class OpenMode : uint8_t {
    ReadOpenAlways,      // read; an absent file is created empty first
    ReadWriteCreateAlways,  // read and write; an existing file is emptied
    ReadWriteCreateNew,  // read and write; fails with Exists when the file is there
    ReadWriteExisting,   // read and write; the file must exist
    ReadExisting,        // read; the file must exist
    // Read and write; created when absent, an existing file kept as it is.
    // Writing over it and then Truncate leaves exactly the new bytes, without
    // freeing and reallocating its blocks as emptying it first would.
    ReadWriteOverwrite,
};

enum class OpenStatus : uint8_t { Ok, Exists, Failed };

class File {
public:
    virtual ~File() = default;  // closes
    virtual bool Size(uint64_t& size) = 0;
    // One read or write of count bytes; done tells how many went through.
    virtual bool Read(void* buffer, size_t count, size_t& done) = 0;
    virtual bool Write(const void* data, size_t count, size_t& done) = 0;
    // Ends the file where the reads and writes have got to.
    virtual bool Truncate() = 0;

    // The first size bytes in one buffer, empty when they cannot all be read.
    // Read, never mapped: a mapping would crash the reader if another program
    // shortened the file meanwhile.
    virtual ByteBuffer ReadAll(size_t size) {
        ByteBuffer buffer = ByteBuffer::Allocate(size);
        size_t done = 0;
        if (!buffer || !Read(buffer.data(), size, done) || done != size) return ByteBuffer();
        return buffer;
    }
};

using FilePtr = std::unique_ptr<File>;

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Null on failure; status, when given, tells why.
    virtual FilePtr Open(const std::string& path, OpenMode mode, OpenStatus* status = nullptr) = 0;
};

// The file system of the platform the program was built for.
FileSystem& HostFileSystem();
