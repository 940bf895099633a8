#!/usr/bin/env bash
# Builds (if needed) and runs every benchmark; each prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
[ -d build ] || SETUP_SKIP_BUILD=1 tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build --target bench_load_fit bench_advice bench_link bench_gui_load bench_gui_reload bench_gui_start bench_gui_upload bench_cli bench_records
for b in bench_load_fit bench_advice bench_link bench_gui_load bench_gui_reload bench_gui_start bench_gui_upload bench_cli bench_records; do
  echo "== $b =="
  build/bin/$b
done
