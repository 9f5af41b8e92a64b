# Sourced first by the benches that wire the board to Linux: the segment's
# helpers (tests/net/segment.sh) in a namespace of the bench's own. Where the
# bench cannot run here it says why and ends without failing.
# usage: . bench/board_segment.sh TITLE [FILE_NEEDED...]   (from the kit's root)
root=$(pwd)
# shellcheck source=../tests/net/segment.sh
. tests/net/segment.sh
bench_title=$1
shift
for needed in "$@"; do
  [ -f "$needed" ] || { echo "## $bench_title: skipped (needs $needed)"; exit 0; }
done
if [ "$(id -u)" != 0 ] || [ ! -c /dev/net/tun ]; then
  echo "## $bench_title: skipped (needs root and /dev/net/tun for a namespace and a tap device)"
  exit 0
fi
enter_own_netns "$0"
