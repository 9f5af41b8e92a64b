#include <sys/mman.h>

#include "PlatformMemory.h"

// Anonymous pages come zeroed; MAP_POPULATE maps them all in one call
// instead of one fault per page on first touch.
ByteBuffer ByteBuffer::Allocate(size_t size) {
    if (size == 0) size = 1;
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) return ByteBuffer();
    return ByteBuffer(static_cast<uint8_t*>(pages), size);
}

// Mapping the page cache is many times cheaper than copying out of it.
// Private and writable: a write to the buffer never reaches the file.
ByteBuffer PlatformMemory::MapFile(int fd, size_t size) {
    if (size == 0) return ByteBuffer();
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (pages == MAP_FAILED) return ByteBuffer();
    return ByteBuffer(static_cast<uint8_t*>(pages), size);
}

void ByteBuffer::Release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}
