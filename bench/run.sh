#!/usr/bin/env bash
# Runs every benchmark of the kit: bench/bench_*.sh, one per area. Each runs
# to its end; the status is a failure if any fell below its bar or failed.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=()
for script in bench/bench_*.sh; do
  bash "$script" || failed+=("$(basename "$script")")
done
[ ${#failed[@]} = 0 ] || { echo "below a bar or failed: ${failed[*]}" >&2; exit 1; }
