/* Keep-alive timing of every TCP connection; lwIP reads it for each new block. */
#ifndef ZM740KEEPLIVE_H
#define ZM740KEEPLIVE_H

#include "ZM740BAS.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  UINT32 KeepIdle; /* ms without traffic before the first probe */
  UINT32 KeepInterval; /* ms between probes */
  UINT32 KeepCount; /* unanswered probes before the connection is dropped */
} ZM740KeepLiveRecord;

extern ZM740KeepLiveRecord KeepLiveCfg;

#ifdef __cplusplus
}
#endif

#endif
