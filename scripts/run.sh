#!/usr/bin/env bash
# The main job: builds the programs and plug-ins, then batch-encodes a recorded speech prompt with the encoder program and a
# small settings file, and prints the new file's header.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
QD_BUILD_TARGET=programs "$top/scripts/setup.sh" "$top/build"
bin="$top/build/bin"
out="$top/build/demo"
mkdir -p "$out"

fail() {
  echo "run.sh: $*" >&2
  exit 1
}
for program in encoder qdx qd3214_4.so; do
  [[ -e $bin/$program ]] || fail "$bin/$program is missing"
done

. "$top/build/speech.sh"
speech="$(speech_dir en)/vm-goodbye.wav"
[[ -f $speech ]] || fail "no recorded speech: $speech is missing"
rate=$(soxi -r "$speech" 2>/dev/null || true)
[[ -z $rate || $rate == 8000 ]] || fail "$speech is not at 8000 Hz ($rate)"

# The encoder writes the new file beside its source, under the source's name with .qd, replacing one that
# is there; the old one goes first all the same, so that the checks below see only what this run wrote.
source="$out/prompt.wav"
destination="$out/prompt.qd"
cp "$speech" "$source"
rm -f "$destination"
cat > "$out/prompt.ini" <<'INI'
[Default Settings]
Title=Goodbye prompt
Author=Quendel demo
INI

# Offscreen, with a configuration of its own: the run neither needs a display nor depends on the
# preferences of whoever runs it, and its messages come on standard error.
echo "encoding $speech"
status=0
XDG_CONFIG_HOME="$out/config" "$bin/encoder" -platform offscreen "$source" "$out/prompt.ini" || status=$?
((status == 0)) || fail "the encoder failed (exit status $status)"
[[ -s $destination ]] || fail "the encoder wrote no $destination"
# qdx ends with status 1 whatever it printed: the header it prints is what tells whether the file is whole.
header=$("$bin/qdx" -i "$destination" 2>&1 || true)
echo "$header"
grep -q '^ *Title: Goodbye prompt$' <<<"$header" || fail "$destination has no readable header"
grep -Eq '^ *Total Data: [1-9][0-9]* \(bytes\)$' <<<"$header" || fail "$destination holds no coded speech"
echo "encoded speech: $destination"
