#!/usr/bin/env bash
# Builds the fuzz configuration (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs every fuzz target of
# fuzz/ for SECONDS seconds (default 20), side by side, one a core, each over
# a scratch copy of its seed corpus (fuzz/corpus/<target>/) and its past crashes
# (fuzz/regressions/<target>/). The build folder is build-asan/ when that
# one carries the fuzz targets (CI's clang sanitizer build), else
# build-fuzz/; QV_FUZZ_BUILD_DIR names another. The committed folders never
# change: what a run adds to its corpus is thrown away with the scratch
# folder.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Fails when a target crashes, reads out of bounds, trips the
# undefined-behaviour checks, leaks, takes longer than 10 seconds on one
# input or grows past 2 GB; the input that did it is kept in
# <build>/findings/<target>/ and the command that replays it is printed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# The targets run in a network namespace of their own, loopback only.
if [ "${QV_NETNS:-}" != "inside" ] && [ "${QV_NETNS:-}" != "shared" ]; then
  exec bash scripts/netns.sh bash "$root/scripts/fuzz.sh" "$@"
fi

seconds="${1:-20}"
if [ "$#" -gt 0 ]; then shift; fi
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "scripts/fuzz.sh: clang++ is needed (libFuzzer)" >&2
  exit 2
fi

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

# fuzz_configured DIR: DIR is a build folder configured for fuzzing.
fuzz_configured() { grep -qs '^QV_FUZZ:BOOL=ON$' "$1/CMakeCache.txt"; }

# The fuzz targets of CI's sanitizer build (clang's) are used where they
# exist; else a fuzz build of its own.
build="${QV_FUZZ_BUILD_DIR:-}"
if [ -z "$build" ]; then
  if fuzz_configured build-asan; then build=build-asan; else build=build-fuzz; fi
fi
jobs="$(nproc 2>/dev/null || echo 2)"
rss_limit_mb=2048
input_timeout=10

# A build folder already configured for fuzzing is used as it stands.
if fuzz_configured "$build"; then
  echo "== fuzz build ($build, as configured) =="
else
  echo "== fuzz build ($build) =="
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
    -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF -DQV_WERROR=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/qv-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# run_target TARGET: fuzzes one target over a scratch copy of its corpus;
# its log and the line that sums it up stay in its scratch folder.
run_target() {
  local target="$1"
  local binary="$build/fuzz/$target"
  local work="$scratch/$target"
  local findings="$build/findings/$target"
  mkdir -p "$work/corpus" "$work/tmp" "$work/home" "$findings"
  for folder in "fuzz/corpus/$target" "fuzz/regressions/$target"; do
    if [ -d "$folder" ]; then cp -r "$folder/." "$work/corpus/"; fi
  done
  local inputs
  inputs="$(find "$work/corpus" -type f | wc -l)"
  # The targets' files go to their own TMPDIR, and anything that asks for
  # the data folder gets an empty one.
  if ! TMPDIR="$work/tmp" QUORVANTIS_HOME="$work/home" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
    "$binary" -max_total_time="$seconds" -rss_limit_mb="$rss_limit_mb" -timeout="$input_timeout" \
    -artifact_prefix="$findings/" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1; then
    touch "$work/failed"
    echo "$target: FAILED after starting from $inputs inputs" >"$work/summary"
    return
  fi
  local executions coverage
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")"
  coverage="$(grep -o 'cov: [0-9]*' "$work/log" | tail -n 1)"
  echo "$target: ${executions:-?} inputs run, $coverage, corpus $inputs -> $(find "$work/corpus" -type f | wc -l) inputs" >"$work/summary"
}

# The targets run side by side, one a core; each says how it went when the
# last has ended.
echo "== fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time =="
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  cat "$scratch/$target/summary"
  if [ -e "$scratch/$target/failed" ]; then
    failed=1
    tail -n 80 "$scratch/$target/log"
    echo "scripts/fuzz.sh: $target failed; the input is in $build/findings/$target/" >&2
    echo "replay: $build/fuzz/$target $build/findings/$target/<file>" >&2
  fi
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "== fuzzing passed: ${#targets[@]} targets, ${seconds} s each =="
