#include <sys/mman.h>

#include "platform/ByteBuffer.h"

// Anonymous pages come zeroed; MAP_POPULATE maps them all in one call
// instead of one fault per page on first touch.
ByteBuffer ByteBuffer::Allocate(size_t size)
{
  if (size == 0) size = 1;
  void *pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages == MAP_FAILED) return ByteBuffer();
  return ByteBuffer(static_cast<uint8_t *>(pages), size);
}

void ByteBuffer::Release()
{
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}
