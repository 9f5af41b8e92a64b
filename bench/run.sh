#!/usr/bin/env bash
# Runs every benchmark of the kit: bench/bench_*.sh, one per area.
set -euo pipefail
cd "$(dirname "$0")/.."
for script in bench/bench_*.sh; do
  bash "$script"
done
