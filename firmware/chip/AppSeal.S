/* The seal the IAP stub checks before it starts this application: a marker,
 * the image's length in bytes, and the CRC-32C of the image with that word
 * taken as zero. The linker fills in the length; seal_image.py sets the CRC
 * after the link. */

        .section .app_seal, "a", %progbits
        .word 0x5041335A                /* "Z3AP" */
        .word __image_bytes
        .word 0                         /* the CRC */
