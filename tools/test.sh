#!/usr/bin/env bash
# Sets up the machine (Debian 12 packages), then builds and runs every test:
#   1. the normal build (warnings are errors),
#   2. the same tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#   3. the libFuzzer targets for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

SETUP_SKIP_BUILD=1 tools/setup.sh
export QT_QPA_PLATFORM=offscreen
JOBS=${KORVALIX_JOBS:-2}
FUZZ_SECONDS=${KORVALIX_FUZZ_SECONDS:-20}

echo "== normal build =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALIX_WERROR=ON
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 300)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVALIX_SANITIZE=ON -DKORVALIX_WERROR=ON \
  -DKORVALIX_BUILD_BENCH=OFF
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$JOBS" --timeout 600)

echo "== fuzz targets (${FUZZ_SECONDS} s each) =="
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALIX_FUZZ=ON
cmake --build build-fuzz -j "$JOBS"
fuzz/run_all.sh build-fuzz "$FUZZ_SECONDS"
echo "all test stages passed"
