// Buffers of the converter and the merge: a failed allocation gives null, not an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeBuffer {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using Buffer = std::unique_ptr<uint8_t[], FreeBuffer>;

// For images: calloc takes fresh pages as the system hands them out, zeroed, without a pass over them.
inline Buffer ZeroedBuffer(size_t size) { return Buffer(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1))); }

// For bytes a read fills at once.
inline Buffer ReadBuffer(size_t size) { return Buffer(static_cast<uint8_t*>(std::malloc(size ? size : 1))); }
