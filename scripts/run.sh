#!/usr/bin/env bash
# The main job: builds everything, then codes and decodes a recorded speech prompt through the codec
# plug-in and prints the quality of the round trip.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
bin="$top/build/bin"
out="$top/build/demo"
mkdir -p "$out"

. "$top/build/speech.sh"
speech="$(speech_dir en)/vm-goodbye.wav"
if [[ ! -f $speech ]]; then
  echo "no recorded speech: $speech is missing" >&2
  exit 1
fi
echo "coding $speech"
"$bin/qdcodec" encode --plugin "$bin/qd3214_4.so" "$speech" "$out/speech.frames"
"$bin/qdcodec" decode --plugin "$bin/qd3214_4.so" "$out/speech.frames" "$out/decoded.wav"
"$bin/qdcodec" compare "$speech" "$out/decoded.wav"
echo "decoded speech: $out/decoded.wav"
