#include "ZM740LwipCompat.h"

#include <string.h>

extern "C" INT8 ZM740LwipErr13(err_t e)
{
  switch (e) {
  case ERR_OK: return 0;
  case ERR_MEM: return -1;
  case ERR_BUF: return -2;
  case ERR_TIMEOUT: return -3;
  case ERR_RTE: return -4;
  case ERR_ABRT: return -5;
  case ERR_RST: return -6;
  case ERR_CLSD: return -7;
  case ERR_CONN: return -8;
  case ERR_VAL: return -9;
  case ERR_ARG: return -10;
  case ERR_USE: return -11;
  case ERR_IF: return -12;
  case ERR_ISCONN: return -13;
  case ERR_INPROGRESS: return -14;
  case ERR_WOULDBLOCK: return -1;  /* no room now: out of memory */
  case ERR_ALREADY: return -14;    /* a connect already under way */
  default: return -9;
  }
}

extern "C" void ZM740IpFromBytes(ip_addr_t *addr, const UINT8 *bytes)
{
  u32_t word;
  memcpy(&word, bytes, sizeof word);
  ip4_addr_set_u32(addr, word);
}
