/* ZM740 memory map and registers.
 * R8_/R16_/R32_ name a volatile byte, half-word or word register; RB_ a bit mask;
 * BA_ a base address; SZ_ a size. A register is a plain volatile access at its
 * fixed address, on the chip and on the virtual board, which maps the register
 * block there and traps every access into its device models. */
#ifndef ZM740SFR_H
#define ZM740SFR_H

#include "ZM740BAS.h"

#define BA_CODE 0x00000000UL
#define SZ_CODE 0x00100000UL
#define BA_SFR  0x00400000UL
#define SZ_SFR  0x00010000UL
#define BA_XBUS 0x00C00000UL

/* RAM base and size follow the chip's memory configuration (96, 64 or 32 KiB). */
#define BA_RAM_96K 0x00808000UL
#define SZ_RAM_96K 0x00018000UL
#define BA_RAM_64K 0x00810000UL
#define SZ_RAM_64K 0x00010000UL
#define BA_RAM_32K 0x00818000UL
#define SZ_RAM_32K 0x00008000UL
#define BA_RAM     BA_RAM_96K
#define SZ_RAM     SZ_RAM_96K

#define ZM740_SFR_ADDR(address) ((volatile void *)(address))

#define ZM740_R8(address)  (*(UINT8V *)ZM740_SFR_ADDR(address))
#define ZM740_R16(address) (*(UINT16V *)ZM740_SFR_ADDR(address))
#define ZM740_R32(address) (*(UINT32V *)ZM740_SFR_ADDR(address))

/* Port B: 32-bit registers, one bit per pin */
#define R32_PB_DIR  ZM740_R32(0x004000A0UL)
#define R32_PB_PD   ZM740_R32(0x004000B4UL)
#define R32_PB_SMT  ZM740_R32(0x004000BCUL)
#define RXD1        0x00000400UL
#define TXD1        0x00000800UL

/* Ethernet MAC block; its registers are defined by offset in the MAC driver. */
#define BA_ETH      0x00406000UL

/* UART1: byte registers after the 16550 model */
#define BA_UART1     0x0040D800UL
#define R8_UART1_RBR ZM740_R8(BA_UART1 + 0)
#define R8_UART1_THR ZM740_R8(BA_UART1 + 0)
#define R8_UART1_DLL ZM740_R8(BA_UART1 + 0)
#define R8_UART1_IER ZM740_R8(BA_UART1 + 1)
#define R8_UART1_DLM ZM740_R8(BA_UART1 + 1)
#define R8_UART1_FCR ZM740_R8(BA_UART1 + 2)
#define R8_UART1_LCR ZM740_R8(BA_UART1 + 3)
#define R8_UART1_LSR ZM740_R8(BA_UART1 + 5)
#define R8_UART1_DIV ZM740_R8(BA_UART1 + 7)

#define RB_IER_TXD_EN      0x40
#define RB_FCR_FIFO_EN     0x01
#define RB_FCR_RX_FIFO_CLR 0x02
#define RB_FCR_TX_FIFO_CLR 0x04
#define RB_FCR_FIFO_TRIG   0xC0
#define RB_LCR_WORD_SZ     0x03
#define RB_LCR_DLAB        0x80
#define RB_LSR_TX_FIFO_EMP 0x20

#endif
