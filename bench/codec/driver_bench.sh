#!/usr/bin/env bash
# Times `qdcodec decode` beside speexdec on the same speech and measures the driver's peak memory
# against the length of its input.
#
# The speech: every prompt of the three speakers, one after another, cut to 10 and to 60 minutes
# (8000 Hz), and one short prompt (1.4 s). Speed: pairs of runs, qdcodec then speexdec, each pinned
# to one core (taskset, core QD_BENCH_CORE, default 2), the median wall time of each over the pairs
# (the short prompt five times as many pairs); speexdec decodes speexenc's file of the same speech
# at 8 kbit/s (narrow band, quality 4) with its default settings. Memory: the peak resident set of
# `qdcodec encode` and `qdcodec decode` (GNU time) at both lengths.
# Usage: bench/codec/driver_bench.sh [build-dir] [pairs] > report.md
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-release}
pairs=${2:-11}
qdcodec=$build/bin/qdcodec
core=${QD_BENCH_CORE:-2}
. "$build/speech.sh"
. "$top/bench/common.sh"
speakers=("$(speech_dir en)" "$(speech_dir es)" "$(speech_dir it)")

work=$(mktemp -d "${TMPDIR:-/tmp}/driver_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

mapfile -t prompts < <(find "${speakers[@]}" -path '*/silence' -prune -o -name '*.wav' -print | LC_ALL=C sort)
((${#prompts[@]})) || { echo "no prompts under ${speakers[*]}" >&2; exit 1; }
sox "${prompts[@]}" -r 8000 -b 16 -c 1 "$work/all.wav"
for minutes in 10 60; do
    sox "$work/all.wav" "$work/speech$minutes.wav" trim 0 $((minutes * 60))
    got=$(soxi -D "$work/speech$minutes.wav")
    [[ ${got%.*} -ge $((minutes * 60)) ]] || { echo "only ${got}s of speech for $minutes min" >&2; exit 1; }
done
rm "$work/all.wav"

cp "${speakers[0]}/hello-world.wav" "$work/short.wav"
for speech in speech60 short; do
    "$qdcodec" encode "$work/$speech.wav" "$work/$speech.qdf" 2>/dev/null
    speexenc -n --quality 4 "$work/$speech.wav" "$work/$speech.spx" 2>/dev/null
done

# Wall seconds of one pinned run.
seconds() {
    local start=$EPOCHREALTIME
    taskset -c "$core" "$@" >/dev/null 2>&1
    echo "$start $EPOCHREALTIME" | awk '{printf "%.4f\n", $2 - $1}'
}

# One table row: the median wall times of `pairs` pairs on one speech.
compare() { # speech label pairs
    : > "$work/ours"
    : > "$work/speex"
    for ((i = 0; i < $3; i++)); do
        seconds "$qdcodec" decode "$work/$1.qdf" "$work/ours.wav" >> "$work/ours"
        seconds speexdec "$work/$1.spx" "$work/speex.wav" >> "$work/speex"
    done
    local ours speex
    ours=$(median < "$work/ours")
    speex=$(median < "$work/speex")
    echo "| $2 | $3 | $ours | $speex | $(echo "$ours $speex" | awk '{printf "%.2f", $1 / $2}') |"
}
echo "Decoding, qdcodec decode beside speexdec: median wall time (s) of pairs pinned to core $core"
echo
echo "| speech | pairs | qdcodec decode | speexdec | qdcodec against speexdec |"
echo "|---|---|---|---|---|"
compare speech60 "60 minutes" "$pairs"
compare short "a 1.4 s prompt" $((5 * pairs))
echo

# Peak resident set in MB of one run.
peak() {
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    awk '{printf "%.1f\n", $1 / 1024}' "$work/rss"
}
echo "Peak memory of the driver (MB)"
echo
echo "| command | 10 min | 60 min |"
echo "|---|---|---|"
"$qdcodec" encode "$work/speech10.wav" "$work/speech10.qdf" 2>/dev/null
encode10=$(peak "$qdcodec" encode "$work/speech10.wav" "$work/out.qdf")
encode60=$(peak "$qdcodec" encode "$work/speech60.wav" "$work/out.qdf")
decode10=$(peak "$qdcodec" decode "$work/speech10.qdf" "$work/out.wav")
decode60=$(peak "$qdcodec" decode "$work/speech60.qdf" "$work/out.wav")
echo "| qdcodec encode | $encode10 | $encode60 |"
echo "| qdcodec decode | $decode10 | $decode60 |"
