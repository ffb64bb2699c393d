#!/usr/bin/env bash
# The main job. Until the encoder exists: build everything and print the header of a
# compressed file made by the library's own demo writer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
out="$top/build/demo.qd"
if [[ -x $top/build/bin/qdx ]]; then
  "$top/build/bin/qdclip_demo" "$out"
  "$top/build/bin/qdx" "$out" || true
else
  "$top/build/bin/qdclip_demo" "$out"
fi
