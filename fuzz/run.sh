#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for the given time.
# Usage: fuzz/run.sh [seconds per target] [target ...]   (default: 600 s, every target)
# A crash leaves its input as build-fuzz/findings/<target>/crash-*; keep it as a regression case in the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_service_reply fuzz_records fuzz_tick_text fuzz_route_arguments fuzz_logger fuzz_config fuzz_solution_fragment)
fi
# Debian 12's default clang (14) lacks std::source_location, which the logger uses: clang 16 has it.
bash scripts/setup.sh clang-16 libclang-rt-16-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 >/dev/null
cmake --build build-fuzz -j"$(nproc)" $(printf -- '--target %s ' "${targets[@]}")
# Qt keeps process-wide caches (fonts, pictures) alive until exit: leaks are not what this looks for.
export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  corpus=build-fuzz/corpus/$name findings=build-fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  extra=()
  case $name in
    solution_fragment)
      cp -n tests/data/solution_gallery/*.html "$corpus"/ 2>/dev/null || true
      extra=(-dict=fuzz/html.dict -max_len=65536 -rss_limit_mb=4096) ;;
    *)
      cp -n fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
      extra=(-max_len=16384) ;;
  esac
  echo "== $t: ${seconds}s"
  # Lowest priority: the machine is shared with builds and tests.
  if ! nice -n 19 "build-fuzz/fuzz/$t" "$corpus" -artifact_prefix="$findings/" -timeout=10 -max_total_time="$seconds" \
        -print_final_stats=1 "${extra[@]}" 2> "build-fuzz/$t.log"; then
    echo "!! $t found a failure: see build-fuzz/$t.log and $findings/"
    status=1
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)" "build-fuzz/$t.log" | tail -3 || true
done
exit $status
