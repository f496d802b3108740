#!/usr/bin/env bash
# Sets the machine up, builds Quorin and runs it against the local demo service.
# Extra arguments go to quorin (e.g. --service-url to use another service).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh quorin quorin-demo-service quorin-demo-media quorin_fonts
BUILD_DIR="${QUORIN_BUILD_DIR:-build}"

args=()
if [ -x "$BUILD_DIR/tools/demo-service/quorin-demo-service" ]; then
  log="$(mktemp)"
  "$BUILD_DIR/tools/demo-service/quorin-demo-service" --port 0 --media-dir "$BUILD_DIR/demo-media" >"$log" 2>&1 &
  service_pid=$!
  trap 'kill "$service_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    grep -q '^listening on ' "$log" && break
    sleep 0.1
  done
  url="$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$log" | head -n1)"
  cat "$log"
  args=(--service-url "$url" --hd-video-host "$url/hd" --sd-video-host "$url/sd" --site-url "$url/site/"
        --network-check-host localhost)
fi

# Without a display of its own (a server, a CI box) the window goes to a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s '-screen 0 1920x1080x24' "$BUILD_DIR/src/quorin" "${args[@]}" "$@"
else
  "$BUILD_DIR/src/quorin" "${args[@]}" "$@"
fi
