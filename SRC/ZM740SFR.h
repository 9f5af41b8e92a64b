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
#define R32_PB_DIR ZM740_R32(0x004000A0UL)
#define R32_PB_PD  ZM740_R32(0x004000B4UL)
#define R32_PB_SMT ZM740_R32(0x004000BCUL)
#define RXD1       0x00000400UL
#define TXD1       0x00000800UL

/* Ethernet MAC: 32-bit registers at BA_ETH (ETH_ names a register's offset
 * in the block); the 16-bit names read a register's low half-word. */
#define BA_ETH         0x00406000UL
#define ETH_INT_STATUS 0x00
#define ETH_INT_ENABLE 0x04
#define ETH_MAC_HIGH   0x08
#define ETH_MAC_LOW    0x0C
#define ETH_TX_POLL    0x18
#define ETH_TX_RING    0x20
#define ETH_RX_RING    0x24
#define ETH_INT_TIMER  0x28
#define ETH_POLL_TIMER 0x2C
#define ETH_DMA_CFG    0x30
#define ETH_MAC_CTRL   0x88
#define ETH_PHY_CTRL   0x90

#define R32_ETH_INT_STATUS ZM740_R32(BA_ETH + ETH_INT_STATUS)
#define R32_ETH_INT_ENABLE ZM740_R32(BA_ETH + ETH_INT_ENABLE)
#define R32_ETH_MAC_HIGH   ZM740_R32(BA_ETH + ETH_MAC_HIGH)
#define R32_ETH_MAC_LOW    ZM740_R32(BA_ETH + ETH_MAC_LOW)
#define R32_ETH_TX_POLL    ZM740_R32(BA_ETH + ETH_TX_POLL)
#define R32_ETH_TX_RING    ZM740_R32(BA_ETH + ETH_TX_RING)
#define R32_ETH_RX_RING    ZM740_R32(BA_ETH + ETH_RX_RING)
#define R32_ETH_INT_TIMER  ZM740_R32(BA_ETH + ETH_INT_TIMER)
#define R32_ETH_POLL_TIMER ZM740_R32(BA_ETH + ETH_POLL_TIMER)
#define R16_ETH_POLL_TIMER ZM740_R16(BA_ETH + ETH_POLL_TIMER)
#define R32_ETH_DMA_CFG    ZM740_R32(BA_ETH + ETH_DMA_CFG)
#define R32_ETH_MAC_CTRL   ZM740_R32(BA_ETH + ETH_MAC_CTRL)
#define R32_ETH_PHY_CTRL   ZM740_R32(BA_ETH + ETH_PHY_CTRL)
#define R16_ETH_PHY_CTRL   ZM740_R16(BA_ETH + ETH_PHY_CTRL)

/* R32_ETH_INT_STATUS (read to acknowledge) and R32_ETH_INT_ENABLE: MAC events */
#define RB_ETH_INT_RX_DONE   0x00000001UL /* a frame received */
#define RB_ETH_INT_RX_NO_BUF 0x00000002UL /* no receive descriptor to take a frame */
#define RB_ETH_INT_TX_DONE   0x00000010UL /* a frame sent */
#define RB_ETH_INT_TX_LOST   0x00000020UL /* a frame given up by the transmitter */
#define RB_ETH_INT_RX_LOST   0x00000080UL /* a frame lost: receive FIFO full */
#define RB_ETH_INT_BUS_ERR   0x00000100UL /* DMA bus error */
#define RB_ETH_INT_PHY_CHG   0x00000200UL /* PHY status changed */

/* R32_ETH_TX_POLL: the word written to demand a transmit poll */
#define RB_ETH_TX_POLL_DEMAND 0xFFFFFFFFUL

/* R32_ETH_INT_TIMER */
#define RB_ETH_INT_TX_THR 0x00007000UL /* transmit interrupt threshold */

/* R32_ETH_POLL_TIMER: automatic descriptor polling */
#define RB_ETH_POLL_RX_COUNT 0x0000000FUL /* receive poll period; 0: none */
#define RB_ETH_POLL_TX_COUNT 0x00000F00UL /* transmit poll period; 0: each frame needs a demand */

/* R32_ETH_DMA_CFG: receive FIFO thresholds and bus arbitration */
#define RB_ETH_DMA_RX_LOW_THR  0x00000038UL
#define RB_ETH_DMA_RX_HIGH_THR 0x000001C0UL
#define RB_ETH_DMA_RX_THR_EN   0x00000200UL
#define RB_ETH_DMA_ARB         0x00008000UL

/* R32_ETH_MAC_CTRL */
#define RB_ETH_TXDMA_EN     0x00000001UL
#define RB_ETH_RXDMA_EN     0x00000002UL
#define RB_ETH_RESET        0x00000004UL /* alone: resets the MAC */
#define RB_ETH_TX_EN        0x00000020UL
#define RB_ETH_RX_EN        0x00000100UL
#define RB_ETH_CRC_APPEND   0x00004000UL
#define RB_ETH_FULL_DUPLEX  0x00008000UL
#define RB_ETH_RX_BROADCAST 0x00020000UL
#define RB_ETH_SPEED_100    0x00040000UL

/* R32_ETH_PHY_CTRL: a clause 22 management read */
#define RB_ETH_PHY_DATA 0x0000FFFFUL
#define RB_ETH_PHY_ADDR 0x001F0000UL
#define RB_ETH_PHY_REG  0x03E00000UL
#define RB_ETH_PHY_READ 0x04000000UL /* write 1 to start; reads 1 until done */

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
#define RB_LSR_DATA_RDY    0x01 /* a received byte waits in RBR */
#define RB_LSR_TX_FIFO_EMP 0x20

#endif
