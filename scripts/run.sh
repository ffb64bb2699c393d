#!/usr/bin/env bash
# The main job. Until the encoder exists this builds everything and runs what exists: a speech
# prompt coded and decoded through the codec plug-in, with the quality of the round trip.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
bin="$top/build/bin"
out="$top/build/demo"
mkdir -p "$out"

speech=/usr/share/asterisk/sounds/en/vm-goodbye.wav
if [[ ! -f $speech ]] && command -v espeak-ng >/dev/null; then
  espeak-ng -w "$out/speech-22k.wav" "The quick brown fox jumps over the lazy dog."
  sox "$out/speech-22k.wav" -r 8000 -b 16 -c 1 "$out/speech.wav"
  speech="$out/speech.wav"
fi
echo "coding $speech"
"$bin/qdcodec" encode --plugin "$bin/qd3214_4.so" "$speech" "$out/speech.frames"
"$bin/qdcodec" decode --plugin "$bin/qd3214_4.so" "$out/speech.frames" "$out/decoded.wav"
"$bin/qdcodec" compare "$speech" "$out/decoded.wav"
echo "decoded speech: $out/decoded.wav"
