/* The C library's system calls on the chip: standard output and standard
 * error leave through fputc (the debug module, UART1); nothing is read,
 * opened or sought. The small C library allocates its stdio streams and
 * rand()'s state on first use, so _sbrk hands out one fixed heap the linker
 * script reserves, and refuses beyond it; no firmware code allocates. */
#include "Debug.h"

#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>

extern "C" {

// Bounds of the heap, from the linker script.
extern char __heap_start[];
extern char __heap_end[];

int _write(int fd, const char *bytes, int length);
int _read(int fd, char *bytes, int length);
int _close(int fd);
int _fstat(int fd, struct stat *status);
int _isatty(int fd);
int _lseek(int fd, int offset, int whence);
void *_sbrk(ptrdiff_t increment);
[[noreturn]] void _exit(int status);
[[noreturn]] void abort(void);

}  // extern "C"

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;

bool Terminal(int fd)
{
  return fd == kStdin || fd == kStdout || fd == kStderr;
}

char *HeapBreak = __heap_start;

}  // namespace

/* Every byte to UART1, in order; waits for the UART. Main loop. */
extern "C" int _write(int fd, const char *bytes, int length)
{
  if (fd != kStdout && fd != kStderr) {
    errno = EBADF;
    return -1;
  }
  for (int i = 0; i < length; ++i) fputc(static_cast<unsigned char>(bytes[i]), stdout);
  return length;
}

/* Nothing comes in: end of file at once. */
extern "C" int _read(int fd, char *, int)
{
  if (fd != kStdin) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

extern "C" int _close(int)
{
  errno = EBADF;
  return -1;
}

/* The three standard streams are character devices. */
extern "C" int _fstat(int fd, struct stat *status)
{
  if (!Terminal(fd)) {
    errno = EBADF;
    return -1;
  }
  status->st_mode = S_IFCHR;
  return 0;
}

extern "C" int _isatty(int fd)
{
  if (Terminal(fd)) return 1;
  errno = EBADF;
  return 0;
}

extern "C" int _lseek(int, int, int)
{
  errno = ESPIPE;
  return -1;
}

/* The previous break, or (void *)-1 with ENOMEM when the heap is spent. */
extern "C" void *_sbrk(ptrdiff_t increment)
{
  if (increment > __heap_end - HeapBreak || increment < __heap_start - HeapBreak) {
    errno = ENOMEM;
    return reinterpret_cast<void *>(-1);
  }
  char *previous = HeapBreak;
  HeapBreak += increment;
  return previous;
}

/* Nothing to return to: stops here. */
extern "C" void _exit(int)
{
  for (;;) {}
}

/* The C library's failed checks end here too, without its signal table
 * (which it would allocate) and without a kill to send. */
extern "C" void abort(void)
{
  _exit(1);
}
