#!/usr/bin/env bash
# The main job. Until the encoder exists this builds everything and runs what exists.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
echo "built: $(ls "$top/build/bin" 2>/dev/null | tr '\n' ' ')"
