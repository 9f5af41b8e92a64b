// Buffers of the converter and the merge: a failed allocation gives null, not an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

inline std::unique_ptr<uint8_t[]> ZeroedBuffer(size_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}
