#!/usr/bin/env bash
# Checks the sources' format, then builds and runs every test: the normal build, the sanitizer build, the
# platform tests under ThreadSanitizer, then each fuzz target for a bounded time.
set -euo pipefail
SECONDS=0
stage() { echo "== $* (at ${SECONDS}s)"; }
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${QD_FUZZ_SECONDS:-30}

stage "format"
if ! "$top/scripts/format.sh" --check; then
  echo "sources out of format: run scripts/format.sh" >&2
  exit 1
fi

stage "build"
"$top/scripts/setup.sh" "$top/build" -DQD_WERROR=ON
stage "tests"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" --timeout 600

stage "sanitizer build"
"$top/scripts/setup.sh" "$top/build-asan" -DQD_WERROR=ON -DQD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
stage "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" --timeout 900

# The platform tests post messages and wave buffers across threads; only they are built with ThreadSanitizer.
stage "thread sanitizer build"
QD_BUILD_TARGET=test_platform "$top/scripts/setup.sh" "$top/build-tsan" -DQD_WERROR=ON -DQD_TSAN=ON \
  -DCMAKE_BUILD_TYPE=Debug
stage "thread sanitizer tests"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$top/build-tsan/bin/test_platform"

stage "fuzz build"
QD_BUILD_TARGET=fuzzers "$top/scripts/setup.sh" "$top/build-fuzz" -DQD_WERROR=ON -DQD_FUZZ=ON -DQD_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
for target in "$top"/build-fuzz/bin/fuzz_*; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  corpus="$top/build-fuzz/corpus/$name"
  artifacts="$top/build-fuzz/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  seeds="$top/fuzz/seeds/${name#fuzz_}"
  echo "fuzzing $name for ${fuzz_seconds}s"
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$corpus" $( [[ -d $seeds ]] && echo "$seeds" ) 2>&1 | tail -n 12
done
echo "all tests passed in ${SECONDS}s"
