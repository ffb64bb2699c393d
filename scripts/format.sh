#!/usr/bin/env bash
# Formats the C++ sources by .clang-format; generated tables keep their generator's layout.
# Usage: scripts/format.sh [--check]   (--check changes nothing and fails on a file out of format)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[[ ${1:-} == --check ]] && mode=(--dry-run -Werror)
git ls-files -z '*.cpp' '*.h' | grep -zv '^codec/src/TrainedTables\.cpp$' | xargs -0 clang-format "${mode[@]}"
