#!/usr/bin/env bash
# Writes a model 100 data file of 33000 rows (more than the table holds) into
# the folder given, unless it is there already.
set -euo pipefail
out=$1/rows_33000
[ -f "$out" ] && exit 0
{
  printf 'Temperature run\nDATE TIME CH0 TEMP STATUS\n'
  for ((i = 0; i < 33000; i++)); do
    printf 'd t %d %d OK\n' $((1200 + i % 97)) $((i % 90))
  done
} >"$out"
