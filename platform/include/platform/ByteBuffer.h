// A large, zero-filled working buffer that the platform supplies in its
// cheapest form: touching fresh pages one by one can cost more than the
// work done in them, so each platform gets the pages ready in one step.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Empty (false) when the memory cannot be had.
  static ByteBuffer Allocate(size_t size);

  ByteBuffer(ByteBuffer &&other) noexcept : data_(other.data_), size_(other.size_)
  {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  ByteBuffer &operator=(ByteBuffer &&other) noexcept
  {
    if (this != &other) {
      Release();
      data_ = other.data_;
      size_ = other.size_;
      other.data_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }
  ByteBuffer(const ByteBuffer &) = delete;
  ByteBuffer &operator=(const ByteBuffer &) = delete;
  ~ByteBuffer() { Release(); }

  explicit operator bool() const { return data_ != nullptr; }
  uint8_t *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  ByteBuffer(uint8_t *data, size_t size) : data_(data), size_(size) {}
  void Release();

  uint8_t *data_ = nullptr;
  size_t size_ = 0;
};
