#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang++ and runs each for a bounded time, all at once, starting
# from the committed seeds. New inputs go to a scratch corpus, not into the repo; an input that
# fails is kept in build-fuzz/artifacts and printed whole in base64, so that a CI log alone
# reproduces it: base64 -d > crash && build-fuzz/tests/fuzz/fuzz_TARGET crash
# usage: tests/fuzz/run.sh [SECONDS_EACH]   (default 60)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=build-fuzz

CXX=clang++ cmake -S . -B "$build" -DBITMAPTEXT_FUZZ=ON -DBITMAPTEXT_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" > /dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$build/artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
pids=()
targets=(decode encode round_trip files merge c_source fonts font_merge)
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$scratch/$target" "tests/fuzz/corpus/$target" \
    > "$scratch/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$scratch/$target.log" | cut -d' ' -f2)
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$scratch/$target.log" | awk '{print $2}')
    echo "fuzz_$target: $runs runs in ${seconds}s ($rate a second), nothing found"
  else
    failed=1
    echo "fuzz_$target FAILED:"
    tail -40 "$scratch/$target.log"
    for crash in "$artifacts/$target"-*; do
      [ -f "$crash" ] || continue
      echo "input $crash ($(wc -c < "$crash") bytes), base64:"
      base64 -w 76 "$crash"
    done
  fi
done
exit $failed
