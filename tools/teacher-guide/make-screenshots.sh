#!/usr/bin/env bash
# Takes the screenshots of the teacher's guide (docs/teacher-guide.md) again from the real window: the program is
# driven through sign-in, the schedule, a lesson with its tools, a question, a failed video and the offer after a
# crash, under a virtual display against the demo service, in a settings folder of its own. Run it when a screen
# changes; the pictures land in docs/teacher-guide/.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORIN_BUILD_DIR:-build}"
bash scripts/setup.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$BUILD_DIR" -j"${QUORIN_JOBS:-6}" --target quorin-guide-shots quorin-demo-service
home=$(mktemp -d /tmp/quorin-guide.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p docs/teacher-guide
# The demo week on a Wednesday morning, with a class running, as the window tests have it.
env XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
  QUORIN_BUILD_DIR="$PWD/$BUILD_DIR" QUORIN_TEST_NOW=2027-01-06T10:00:00 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1920x1080x24' "$BUILD_DIR/tools/teacher-guide/quorin-guide-shots" "$PWD/docs/teacher-guide"
ls -l docs/teacher-guide
