#!/usr/bin/env bash
# Prints a checksum of the coded frames of every speech prompt (all three speakers, training and
# validation alike), of a few prompts at the other input rates and of some odd signals (silence,
# full-scale noise, sines, a clipped square wave) at every input rate: a change meant to keep the
# encoder's output byte for byte must leave this list as it was.
# Usage: bench/codec/encoder_checksums.sh [build-dir] > sums.txt   (then diff two lists)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-release}
qdcodec=$build/bin/qdcodec
plugin=$build/bin/qd3214_4.so
. "$build/speech.sh"
speakers=("$(speech_dir en)" "$(speech_dir es)" "$(speech_dir it)")

work=$(mktemp -d "${TMPDIR:-/tmp}/encoder_checksums.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One line per input: checksum of its frames, then the input's name.
encode() { # input name [rate]
    # The codec's warnings about unstable frames are left out; any failure shows its messages.
    "$qdcodec" encode --plugin "$plugin" ${3:+--rate "$3"} "$1" "$work/frames" 2> "$work/stderr" ||
        { cat "$work/stderr" >&2; exit 1; }
    echo "$(sha256sum < "$work/frames" | cut -d' ' -f1) $2"
}

mapfile -t prompts < <(find "${speakers[@]}" -path '*/silence' -prune -o -name '*.wav' -print | LC_ALL=C sort)
((${#prompts[@]})) || { echo "no prompts under ${speakers[*]}" >&2; exit 1; }
# Each prompt is named below the speech root, as the lists compared so far name them.
for f in "${prompts[@]}"; do encode "$f" "${f#"$speech_root"/}"; done

# sox: -R seeds the noise alike on every run, -D keeps dither out.
for rate in 8000 11025 22050 44100; do
    for i in 0 100 200 300 400; do
        f=${prompts[i]}
        [[ $rate == 8000 ]] && continue
        sox -R -D "$f" -r "$rate" "$work/in.wav"
        encode "$work/in.wav" "${f#"$speech_root"/}@$rate"
    done
    while read -r name effect; do
        # shellcheck disable=SC2086
        sox -R -D -n -r "$rate" -b 16 -e signed -c 1 "$work/in.wav" $effect 2>/dev/null
        encode "$work/in.wav" "$name@$rate"
    done <<'SIGNALS'
silence synth 3 sine 0 vol 0
noise synth 3 whitenoise
sine-quiet synth 3 sine 440 vol 0.01
sine-full synth 3 sine 1000
sweep synth 3 sine 50-3900
square-clipped synth 3 square 150 gain 12
SIGNALS
done
