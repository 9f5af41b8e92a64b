#include <windows.h>

#include "platform/ByteBuffer.h"

// VirtualAlloc hands out committed pages already zeroed.
ByteBuffer ByteBuffer::Allocate(size_t size)
{
  if (size == 0) size = 1;
  void *pages = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!pages) return ByteBuffer();
  return ByteBuffer(static_cast<uint8_t *>(pages), size);
}

void ByteBuffer::Release()
{
  if (data_) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = 0;
}
