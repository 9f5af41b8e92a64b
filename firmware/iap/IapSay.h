/* The IAP boot loader's lines on UART1, without the C library. */
#ifndef IAPSAY_H
#define IAPSAY_H

#include "ZM740BAS.h"

void IapSay(const char *text);
/* At least `width` digits in `base`, zeros in front. */
void IapSayNumber(UINT32 value, UINT32 base, UINT32 width);

#endif
