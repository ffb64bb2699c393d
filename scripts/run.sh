#!/usr/bin/env bash
# The main job: builds everything, then batch-encodes a recorded speech prompt with the encoder program and a
# small settings file, and prints the new file's header.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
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

# The encoder writes the new file beside its source, under the source's name with .qd; an existing one would
# be used as it is, so each run starts afresh.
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
# Qt wants a private runtime directory; a session without one gets one here.
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  export XDG_RUNTIME_DIR="$out/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
XDG_CONFIG_HOME="$out/config" "$bin/encoder" -platform offscreen "$source" "$out/prompt.ini" || status=$?
((status == 0)) || fail "the encoder failed (exit status $status)"
[[ -s $destination ]] || fail "the encoder wrote no $destination"
"$bin/qdx" -i "$destination"
echo "encoded speech: $destination"
