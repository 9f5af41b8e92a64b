/* Platform glue lwIP asks for: diagnostics, asserts, randomness. */
#ifndef ZM740_ARCH_CC_H
#define ZM740_ARCH_CC_H

#include <stdlib.h>

#define LWIP_PLATFORM_DIAG(x) \
  do {                        \
  } while (0)
#define LWIP_PLATFORM_ASSERT(x) abort()
#define LWIP_RAND()             ((u32_t)rand())

#endif
