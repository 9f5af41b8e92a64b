#!/usr/bin/env bash
# A test that cannot run here: exit 77, "skipped" (ctest's SKIP_RETURN_CODE);
# under CI (CI=true) a failure, since there a skip would read as a pass.
# Sourced for skip(), or run as `skip.sh REASON` by a test standing in for
# tests that were not built.
skip() {
  [ "${CI:-}" = true ] && { echo "FAIL: under CI, cannot run: $*"; exit 1; }
  echo "SKIP: $*"
  exit 77
}
[ "${BASH_SOURCE[0]}" != "$0" ] || skip "$@"
