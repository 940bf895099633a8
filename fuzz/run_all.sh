#!/usr/bin/env bash
# Runs every fuzzer already built in a build folder for a while each.
# Usage: fuzz/run_all.sh <build dir> <seconds per fuzzer>
# Findings and the growing corpus stay under <build dir>/fuzz-corpus; the
# seeds in fuzz/corpus/<name> are read but never changed. A fuzzer's own
# libFuzzer flags, one a line, are in fuzz/<name>.options; fuzz/<name>.seeds.sh,
# where present, writes further seeds into the folder it is given (seeds too
# large to keep in the repository).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <build dir> <seconds per fuzzer>" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/corpus

shopt -s nullglob
fuzzers=("$build"/bin/*_fuzz)
if ((${#fuzzers[@]} == 0)); then
  echo "no fuzzers in $build/bin (configure with -DKORVALIX_FUZZ=ON and build first)" >&2
  exit 2
fi

failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  dirs=("$corpus")
  [ -d "$seeds/$name" ] && dirs+=("$seeds/$name")
  if [ -f "$here/$name.seeds.sh" ]; then
    mkdir -p "$build/fuzz-seeds/$name"
    bash "$here/$name.seeds.sh" "$build/fuzz-seeds/$name"
    dirs+=("$build/fuzz-seeds/$name")
  fi
  options=()
  if [ -f "$here/$name.options" ]; then
    while read -r option; do
      [[ -z $option || $option == \#* ]] || options+=("$option")
    done <"$here/$name.options"
  fi
  echo "== $name for ${seconds}s ${options[*]}"
  if ! "$fuzzer" -max_total_time="$seconds" -artifact_prefix="$artifacts" ${options[@]+"${options[@]}"} "${dirs[@]}"; then
    echo "== $name FAILED: see $artifacts" >&2
    failed=1
  fi
done
exit $failed
