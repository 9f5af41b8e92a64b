#!/usr/bin/env python3
"""Seals an application image after the link: sets the balance word of its
seal (AppSeal.S) so that its 32-bit little-endian words sum to zero, the
check the IAP stub makes before it starts the application.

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


def word_sum(data):
    return sum(struct.unpack('<%dI' % (len(data) // 4), data)) & 0xFFFFFFFF


def main(objcopy, elf):
    with tempfile.TemporaryDirectory() as work:
        image = bytearray(image_of(objcopy, elf, work))
        marker, length, _ = struct.unpack_from('<3I', image, SEAL_OFFSET)
        if marker != SEAL_MARKER:
            sys.exit('%s: no seal 0x%X bytes into the image' % (elf, SEAL_OFFSET))
        if length % 4 or length > len(image) or length < SEAL_OFFSET + SEAL_BYTES:
            sys.exit('%s: the seal gives %d bytes, the image has %d' % (elf, length, len(image)))
        struct.pack_into('<I', image, SEAL_OFFSET + 8, 0)
        balance = -word_sum(bytes(image[:length])) & 0xFFFFFFFF
        struct.pack_into('<I', image, SEAL_OFFSET + 8, balance)
        vectors = os.path.join(work, 'vectors.bin')
        with open(vectors, 'wb') as f:
            f.write(image[:SEAL_OFFSET + SEAL_BYTES])
        subprocess.run([objcopy, '--update-section', '.vectors=' + vectors, elf], check=True)
        if word_sum(image_of(objcopy, elf, work)[:length]) != 0:
            sys.exit('%s: the sealed image does not sum to zero' % elf)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2])
