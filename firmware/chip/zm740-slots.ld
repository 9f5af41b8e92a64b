/* The chip's memories and the flash slots, in the first 512 KiB of flash
 * (what a merge of slots lays out). The IAP stub sits at 0 with the
 * exception vectors and hands each exception on to the application's vector
 * table at APP_SLOT; the library slot starts with the network configuration
 * record a programmer writes (NET_CONFIG_RECORD_ADDRESS in NetConfig.h, where
 * the firmware reads it and the board writes it; a test holds the two alike). */

FLASH_BYTES = 0x00100000;
IAP_SLOT    = 0x00000000;
APP_SLOT    = 0x00010000;
LIB_SLOT    = 0x00070000;
LIB_END     = 0x00080000;
RAM_BASE    = 0x00808000;
RAM_BYTES   = 96K;
