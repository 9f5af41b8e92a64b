#!/usr/bin/env python3
"""Seals an application image after the link: sets the last word of its seal
(AppSeal.S) to the CRC-32C of the image's bytes with that word taken as zero,
the check the IAP stub makes before it starts the application.

usage: seal_image.py OBJCOPY ELF
"""
import os
import struct
import subprocess
import sys
import tempfile

SEAL_OFFSET = 0x40
SEAL_MARKER = 0x5041335A
SEAL_BYTES = 12


def image_of(objcopy, elf, work):
    flat = os.path.join(work, 'image.bin')
    subprocess.run([objcopy, '-O', 'binary', elf, flat], check=True)
    with open(flat, 'rb') as f:
        return f.read()


def crc32c(data):
    """CRC-32C (Castagnoli, reflected 0x82F63B78), as the stub computes it."""
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def sealed_crc(image, length):
    """The CRC the seal must hold: over the image, the seal's CRC word as zero."""
    unsealed = bytearray(image[:length])
    struct.pack_into('<I', unsealed, SEAL_OFFSET + 8, 0)
    return crc32c(bytes(unsealed))


def main(objcopy, elf):
    with tempfile.TemporaryDirectory() as work:
        image = bytearray(image_of(objcopy, elf, work))
        marker, length, _ = struct.unpack_from('<3I', image, SEAL_OFFSET)
        if marker != SEAL_MARKER:
            sys.exit('%s: no seal 0x%X bytes into the image' % (elf, SEAL_OFFSET))
        if length % 4 or length > len(image) or length < SEAL_OFFSET + SEAL_BYTES:
            sys.exit('%s: the seal gives %d bytes, the image has %d' % (elf, length, len(image)))
        struct.pack_into('<I', image, SEAL_OFFSET + 8, sealed_crc(image, length))
        vectors = os.path.join(work, 'vectors.bin')
        with open(vectors, 'wb') as f:
            f.write(image[:SEAL_OFFSET + SEAL_BYTES])
        subprocess.run([objcopy, '--update-section', '.vectors=' + vectors, elf], check=True)
        sealed = image_of(objcopy, elf, work)
        if struct.unpack_from('<I', sealed, SEAL_OFFSET + 8)[0] != sealed_crc(sealed, length):
            sys.exit('%s: the sealed image does not carry its CRC' % elf)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2])
