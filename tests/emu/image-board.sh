#!/usr/bin/env bash
# A board program for the network tests (tests/net/net_test.sh CASE THIS JUNK)
# that runs the chip image $ZM740_IMAGE on $ZM740_BOARD's emulated chip with
# the options given.
set -euo pipefail
: "${ZM740_BOARD:?the zm740-board program}" "${ZM740_IMAGE:?the chip image (.hex or .bin)}"
exec "$ZM740_BOARD" --image "$ZM740_IMAGE" "$@"
