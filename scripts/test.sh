#!/usr/bin/env bash
# Sets the machine up, builds everything, runs every test under a virtual display and then
# the Windows check (scripts/check-windows.sh).
# Then it builds the tests that need no window once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-asan/) and runs them under both; QUORIN_SANITIZERS=0 skips
# that pass. The QML lint is the CTest entry "qmllint" of the first pass.
set -euo pipefail
cd "$(dirname "$0")/.."
# A failing test's own verdicts sit in the middle of a long output; repeat them at the end, where
# a shortened log still shows them.
failed_checks() {
  local log=Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  echo "---- failed checks ----"
  grep -E -A4 '^(FAIL!|XPASS) ' "$log" | grep -v -E '^(QDEBUG|QWARN|QINFO)' | head -n 60 || true
}

bash scripts/setup.sh
bash scripts/build.sh
(
  cd "${QUORIN_BUILD_DIR:-build}"
  # One X server for the whole run; GUI tests draw into it at 1920 x 1080.
  xvfb-run -a -s '-screen 0 1920x1080x24' ctest --output-on-failure -j"$(nproc)" "$@" || {
    failed_checks
    exit 1
  }
)

# The Windows side, as far as this machine can check it (MinGW-w64, wine, makensis).
bash scripts/check-windows.sh

if [ "${QUORIN_SANITIZERS:-1}" = "1" ]; then
  ASAN_DIR="${QUORIN_ASAN_BUILD_DIR:-build-asan}"
  cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON >/dev/null
  cmake --build "$ASAN_DIR" -j"$(nproc)" --target quorin_headless_tests
  cd "$ASAN_DIR"
  # Qt and Mesa keep process-wide allocations until exit: leaks are not what this pass is for.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  xvfb-run -a -s '-screen 0 1920x1080x24' ctest --output-on-failure -j"$(nproc)" -E '^(tst_gui_|qmllint$)' "$@" || {
    failed_checks
    exit 1
  }
fi
