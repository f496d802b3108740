#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd "${QUORIN_BUILD_DIR:-build}"
# One X server for the whole run; GUI tests draw into it at 1920 x 1080.
exec xvfb-run -a -s '-screen 0 1920x1080x24' ctest --output-on-failure -j"$(nproc)" "$@"
