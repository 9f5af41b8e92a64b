#!/usr/bin/env python3
"""Test helper for the IAP boot loader's upgrade: an application v2 made from
the sealed application (a string patched, sealed again as seal_image.py
does), and a merged flash with an upgrade image staged as the staging slot
holds it (firmware/upgrade/StagingSlot.h: header, PEND, image from the
application slot on).

usage: stage_upgrade.py v2 APP.bin V2.bin
       stage_upgrade.py stage FLASH.bin UPGRADE-IMAGE OUT.bin [spoil]
spoil: sum (a staged byte changed, the header's sum kept), seal (a staged
byte changed and the header's sum made to match: only the seal refuses it),
done (the DONE mark already written).
"""
import os
import re
import struct
import sys

FIRMWARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'firmware')
sys.path.insert(0, os.path.join(FIRMWARE, 'chip'))
import seal_image  # noqa: E402


def defined(header, name):
    """The value of `#define NAME 0x...u` in firmware/HEADER: one home for the layout."""
    with open(os.path.join(FIRMWARE, header)) as f:
        found = re.search(r'^#define %s +(0x[0-9A-Fa-f]+)u?\b' % name, f.read(), re.M)
    if not found:
        sys.exit('%s: no #define %s' % (header, name))
    return int(found.group(1), 16)


APP_SLOT = defined('upgrade/ApplicationSlot.h', 'APPLICATION_SLOT')
STAGE_STATE = defined('upgrade/StagingSlot.h', 'STAGE_SLOT')
STAGE_IMAGE = STAGE_STATE + defined('chip/BoardSupport.h', 'BOARD_FLASH_SECTOR_BYTES')
PENDING_AT = STAGE_STATE + defined('upgrade/StagingSlot.h', 'STAGE_PENDING_OFFSET')
DONE_AT = STAGE_STATE + defined('upgrade/StagingSlot.h', 'STAGE_DONE_OFFSET')
PENDING = defined('upgrade/StagingSlot.h', 'STAGE_PENDING')
DONE = defined('upgrade/StagingSlot.h', 'STAGE_DONE')
V1_TEXT, V2_TEXT = b'network settings: ', b'NETWORK settings: '
HEADER_BYTES = 16


def make_v2(app_path, out_path):
    app = bytearray(open(app_path, 'rb').read())
    if app.count(V1_TEXT) != 1:
        sys.exit('%s: the text to patch is not there once' % app_path)
    at = app.index(V1_TEXT)
    app[at:at + len(V2_TEXT)] = V2_TEXT
    length = struct.unpack_from('<I', app, seal_image.SEAL_OFFSET + 4)[0]
    struct.pack_into('<I', app, seal_image.SEAL_OFFSET + 8, seal_image.sealed_crc(app, length))
    open(out_path, 'wb').write(app)


def stage(flash_path, upgrade_path, out_path, spoil=None):
    flash = bytearray(open(flash_path, 'rb').read())
    upgrade = open(upgrade_path, 'rb').read()
    header, image = upgrade[:HEADER_BYTES], bytearray(upgrade[HEADER_BYTES:])
    if header[:2] != b'\xAA\xBB' or any(image[:APP_SLOT]):
        sys.exit('%s: not an upgrade image of an application at 0x%X' % (upgrade_path, APP_SLOT))
    staged = image[APP_SLOT:]
    flash.extend(b'\xFF' * (0x100000 - len(flash)))
    if spoil in ('sum', 'seal'):
        staged[0x2000] ^= 0x01
    if spoil == 'seal':  # a byte down by as much as another goes up: the sum holds
        step = 1 if staged[0x2000] & 1 == 0 else -1
        at = next(at for at in range(0x2001, len(staged)) if 0 <= staged[at] + step <= 0xFF)
        staged[at] += step
        if sum(staged) != struct.unpack_from('>I', header, 8)[0]:
            sys.exit('the spoilt image does not keep its sum')
    flash[STAGE_STATE:STAGE_IMAGE] = b'\xFF' * (STAGE_IMAGE - STAGE_STATE)
    flash[STAGE_STATE:STAGE_STATE + HEADER_BYTES] = header
    struct.pack_into('<I', flash, PENDING_AT, PENDING)
    if spoil == 'done':
        struct.pack_into('<I', flash, DONE_AT, DONE)
    flash[STAGE_IMAGE:STAGE_IMAGE + len(staged)] = staged
    open(out_path, 'wb').write(flash)


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == 'v2':
        make_v2(sys.argv[2], sys.argv[3])
    elif len(sys.argv) in (5, 6) and sys.argv[1] == 'stage':
        stage(*sys.argv[2:])
    else:
        sys.exit(__doc__.strip())
