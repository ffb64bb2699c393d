#!/bin/sh
# An hour of speech from the en prompts, at 8000 Hz and at 44100 Hz (16-bit mono WAV, made with sox), each
# through the encoder program's batch run, a headless encoding run, `qdcodec encode` and the Speex encoder at
# 8 kbit/s.
#   bench/encoder/run_encoder_bench.sh [<build directory>]   (default: build)
set -eu
build=${1:-build}
bench="$build/bin/encoder_bench"
[ -x "$bench" ] || { echo "build encoder_bench first: cmake --build $build --target encoder_bench" >&2; exit 1; }
for program in encoder qdcodec; do
  [ -x "$build/bin/$program" ] || { echo "$build/bin/$program is missing" >&2; exit 1; }
done
. "$build/speech.sh"
prompts=$(speech_dir en)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every prompt once, in name order, then repeated to one hour.
find "$prompts"/ -name '*.wav' | LC_ALL=C sort > "$work/list"
sox $(cat "$work/list") -r 8000 -b 16 -c 1 "$work/prompts.wav"
length=$(soxi -D "$work/prompts.wav")
repeats=$(echo "3600 / $length" | bc)
sox "$work/prompts.wav" "$work/speech8000.wav" repeat "$repeats" trim 0 3600
sox "$work/speech8000.wav" -r 44100 "$work/speech44100.wav"

# The codec plug-in's warnings go to a log; only their number is shown.
for rate in 8000 44100; do
  "$bench" "$work/speech$rate.wav" "$build/bin" 2> "$work/warnings$rate"
  echo "codec warnings: $(wc -l < "$work/warnings$rate")"
done
