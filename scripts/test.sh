#!/usr/bin/env bash
# Checks the sources' format, then builds and runs every test: the normal build, the sanitizer build, the
# platform tests under ThreadSanitizer, each fuzz target for a bounded time, and last the main job
# (scripts/run.sh) on the normal build.
set -euo pipefail
SECONDS=0
stage() { echo "== $* (at ${SECONDS}s)"; }
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${QD_FUZZ_SECONDS:-30}
# Every test runs in a home of its own, made empty for it (CTest starts each one through this).
fresh_home="$top/tests/support/fresh_home.sh"

stage "format"
if ! "$top/scripts/format.sh" --check; then
  echo "sources out of format: run scripts/format.sh" >&2
  exit 1
fi

stage "build"
"$top/scripts/setup.sh" "$top/build" -DQD_WERROR=ON
stage "tests"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" --timeout 600

# The sanitizer tree builds what its tests run (the benchmarks are built, not run, in the normal tree), with
# assertions on and line tables only: its reports need no more debug information.
stage "sanitizer build"
"$top/scripts/setup.sh" "$top/build-asan" -DQD_WERROR=ON -DQD_SANITIZE=ON -DQD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
stage "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" --timeout 900

# The platform tests post messages and wave buffers across threads; only they are built with ThreadSanitizer.
stage "thread sanitizer build"
QD_BUILD_TARGET=test_platform "$top/scripts/setup.sh" "$top/build-tsan" -DQD_WERROR=ON -DQD_TSAN=ON \
  -DQD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
stage "thread sanitizer tests"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$fresh_home" "$top/build-tsan/bin/test_platform"

# Each target fuzzes for its own fuzz_seconds; as many run at once as there are processors.
stage "fuzz build"
QD_BUILD_TARGET=fuzzers "$top/scripts/setup.sh" "$top/build-fuzz" -DQD_WERROR=ON -DQD_FUZZ=ON -DQD_TESTS=OFF \
  -DQD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "fuzzing"
fuzz() {
  local target=$1 name
  name=$(basename "$target")
  local corpus="$top/build-fuzz/corpus/$name" artifacts="$top/build-fuzz/artifacts/$name/"
  local seeds="$top/fuzz/seeds/${name#fuzz_}"
  mkdir -p "$corpus" "$artifacts"
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$corpus" $([[ -d $seeds ]] && echo "$seeds")
}
targets=()
for target in "$top"/build-fuzz/bin/fuzz_*; do
  [[ -x $target ]] && targets+=("$target")
done
logs="$top/build-fuzz/logs"
mkdir -p "$logs"
failed=()
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  pids=()
  batch=("${targets[@]:first:jobs}")
  for target in "${batch[@]}"; do
    echo "fuzzing $(basename "$target") for ${fuzz_seconds}s"
    fuzz "$target" > "$logs/$(basename "$target").log" 2>&1 &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    name=$(basename "${batch[i]}")
    status=0
    wait "${pids[i]}" || status=$?
    echo "-- $name (exit status $status)"
    tail -n 12 "$logs/$name.log"
    ((status == 0)) || failed+=("$name")
  done
done
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/artifacts/, logs in build-fuzz/logs/)" >&2
  exit 1
fi

# The main job, on the tree built above: a green run means the demo works.
stage "main job"
"$top/scripts/run.sh"
echo "all tests passed in ${SECONDS}s"
