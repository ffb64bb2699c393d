#!/usr/bin/env bash
# The codec driver finds the codec plug-in by itself, as the encoder does: run from the build tree, and from
# a tree installed under a prefix of a user's own (where the plug-ins lie apart from the programs), with no
# PATH and from a directory that holds no plug-in.
set -euo pipefail
source "${BASH_SOURCE%/*}/../support/installed_tree.sh"

install_tree
# A second of silence at 8 kHz codes into 50 frames of 20 bytes, and decodes back into the second.
head -c 16000 /dev/zero >"$work/silence.raw"
mkdir "$work/elsewhere"
for driver in "$build/bin/qdcodec" "$prefix/bin/qdcodec"; do
  rm -f "$work/frames" "$work/decoded.raw"
  (cd "$work/elsewhere" && env -u QD_PLUGIN_DIR PATH= "$driver" encode "$work/silence.raw" "$work/frames" \
    && env -u QD_PLUGIN_DIR PATH= "$driver" decode "$work/frames" "$work/decoded.raw") 2>"$work/err" ||
    fail "$driver: $(cat "$work/err")"
  [[ $(stat -c %s "$work/frames") == 1000 ]] || fail "$driver: $(stat -c %s "$work/frames") coded bytes, not 1000"
  [[ $(stat -c %s "$work/decoded.raw") == 16000 ]] ||
    fail "$driver: $(stat -c %s "$work/decoded.raw") decoded bytes, not 16000"
done
