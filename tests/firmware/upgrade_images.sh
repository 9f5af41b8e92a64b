# shellcheck shell=bash
# The upgrade tests' images, sourced after segment.sh: the sealed application
# as v1, a v2 made from it by stage_upgrade.py, and v2 as upgen's upgrade
# image 1.2, in $images (default $work).

upgrade_images_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
stage_upgrade="python3 $upgrade_images_here/stage_upgrade.py"

# make_upgrade_images ARM_BIN UPGEN: app-v1.bin, app-v2.bin, v2.hex, v2.img.
make_upgrade_images() {
  local arm_bin=$1 upgen=$2 at=${images:-$work}
  command -v arm-none-eabi-objcopy >/dev/null || skip "no arm-none-eabi-objcopy for the v2 image's HEX file"
  cp "$arm_bin/zm740-app.bin" "$at/app-v1.bin"
  $stage_upgrade v2 "$at/app-v1.bin" "$at/app-v2.bin"
  arm-none-eabi-objcopy -I binary -O ihex --change-addresses 0x10000 "$at/app-v2.bin" "$at/v2.hex"
  "$upgen" --major 1 --minor 2 -o "$at/v2.img" "$at/v2.hex" >/dev/null
}

# slot_holds FLASH-FILE v1|v2 true|false: the application slot holds exactly
# that image, and the DONE mark is written or not.
slot_holds() {
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$upgrade_images_here" python3 - "$1" "${images:-$work}/app-$2.bin" "$3" <<'PY'
import struct, sys
from stage_upgrade import APP_SLOT, DONE, DONE_AT
flash, app = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
done = struct.unpack_from('<I', flash, DONE_AT)[0] == DONE
sys.exit(0 if flash[APP_SLOT:APP_SLOT + len(app)] == app and str(done).lower() == sys.argv[3] else 1)
PY
}
