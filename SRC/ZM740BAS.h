/* ZM740 base types and build switches, valid as C and C++. */
#ifndef ZM740BAS_H
#define ZM740BAS_H

#include <stdint.h>

typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef int8_t INT8;
typedef int16_t INT16;
typedef int32_t INT32;
typedef uint8_t BOOL;

typedef volatile UINT8 UINT8V;
typedef volatile UINT16 UINT16V;
typedef volatile UINT32 UINT32V;

typedef UINT8 *PUINT8;
typedef UINT16 *PUINT16;
typedef UINT32 *PUINT32;
typedef UINT8V *PUINT8V;
typedef UINT16V *PUINT16V;
typedef UINT32V *PUINT32V;

#ifndef TRUE
#define TRUE  1
#define FALSE 0
#endif

/* Trace statements compile to nothing in every build. */
#define PRINT(...)

#endif
