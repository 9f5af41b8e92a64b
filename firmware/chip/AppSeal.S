/* The seal the IAP stub checks before it starts this application: a marker,
 * the image's length in bytes, and a word that brings the sum of all the
 * image's words to zero. The linker fills in the length; seal_image.py
 * sets the balance after the link. */

        .section .app_seal, "a", %progbits
        .word 0x5041335A                /* "Z3AP" */
        .word __image_bytes
        .word 0                         /* the balance */
