#!/usr/bin/env bash
# Formats the C++ sources by .clang-format; generated tables keep their generator's layout.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | grep -v '^codec/src/TrainedTables\.cpp$' | xargs clang-format -i
