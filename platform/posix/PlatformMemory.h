#pragma once

#include "platform/ByteBuffer.h"

// Buffers backed by mmap: anonymous pages or a file's own page-cache pages.
class PlatformMemory {
public:
    static ByteBuffer MapFile(int fd, size_t size);
};
