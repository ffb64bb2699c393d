#!/usr/bin/env bash
# Installs the build tree under a prefix of a user's own, as `cmake --install build --prefix DIR` does, and uses
# the installed encoder from there and from where the tree is moved to: everything lands under the prefix, the
# help text, the window with the installed plug-ins, and a batch run that encodes a file with the installed
# plug-in only.
set -euo pipefail
source "${BASH_SOURCE%/*}/../../support/installed_tree.sh"

install_tree
while read -r file; do
  [[ $file == "$prefix"/* ]] || fail "installed outside the prefix: $file"
done <"$build/install_manifest.txt"
plugins=$(cmake -L -N "$build" | sed -n 's/^QD_PLUGIN_INSTALL_DIR:STRING=//p')
[[ -n $plugins && $plugins != /* ]] || fail "the plug-in directory is not relative to the prefix: '$plugins'"
for f in bin/encoder bin/qdx share/quendel/encoder-help.html share/applications/quendel-encoder.desktop \
  share/icons/hicolor/scalable/apps/quendel-encoder.svg share/icons/hicolor/48x48/apps/quendel-encoder.png \
  share/icons/hicolor/256x256/apps/quendel-encoder.png "$plugins/qd3214_4.so" "$plugins/micgrab.so"; do
  [[ -e $prefix/$f ]] || fail "not installed: $f"
done

# The desktop entry starts the installed program by its path, since a desktop's PATH need not hold the
# prefix's bin; a path the Exec key reserves characters of is quoted.
desktop_exec() {
  local root=$1 line
  line=$(grep -m1 '^Exec=' "$root/share/applications/quendel-encoder.desktop") || fail "$root: no Exec key"
  line=${line#Exec=}
  if [[ $line == \"*\" ]]; then line=${line:1:-1}; fi
  echo "$line"
}
spaced="$work/a prefix"
cmake --install "$build" --prefix "$spaced" >/dev/null
for root in "$prefix" "$spaced"; do
  entry=$root/share/applications/quendel-encoder.desktop
  expected="Exec=$root/bin/encoder"
  [[ $root == *" "* ]] && expected="Exec=\"$root/bin/encoder\""
  grep -qxF "$expected" "$entry" || fail "$root: the desktop entry says $(grep '^Exec=' "$entry"), not $expected"
  grep -qxF "TryExec=$root/bin/encoder" "$entry" || fail "$root: the desktop entry's TryExec is not the program"
  env PATH=/nonexistent "$(desktop_exec "$root")" --help | grep -q '^usage: encoder' ||
    fail "$root: the desktop entry's program does not start without PATH"
done
rm -rf "$spaced"

# The tree works where it was installed and where it was moved to afterwards.
moved=$work/moved
for root in "$prefix" "$moved"; do
  if [[ $root == "$moved" ]]; then mv "$prefix" "$moved"; fi
  "$root/bin/encoder" --help | grep -q '^usage: encoder' || fail "$root: no help text"
  config=$work/config
  mkdir -p "$config"
  # The installed program starts with the installed plug-in and waits for the user (ended by the time-out).
  status=0
  env -u QD_PLUGIN_DIR XDG_CONFIG_HOME="$config" QD_AUDIO=fake QT_QPA_PLATFORM=offscreen \
    timeout 3 "$root/bin/encoder" 2>"$work/err" || status=$?
  if [[ $status -ne 124 ]] || grep -q '^encoder: ' "$work/err"; then
    fail "$root: the installed encoder did not start (status $status): $(cat "$work/err")"
  fi
  # A batch run codes a second of noise with the installed codec plug-in.
  sox -q -n -r 8000 -b 16 -c 1 "$work/tone.wav" synth 1 pinknoise gain -12
  rm -f "$work/tone.qd"
  env -u QD_PLUGIN_DIR -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$config" QD_AUDIO=fake \
    timeout 60 "$root/bin/encoder" "$work/tone.wav" 2>"$work/err" ||
    fail "$root: the installed encoder's batch run failed: $(cat "$work/err")"
  header=$("$root/bin/qdx" -i "$work/tone.qd" || true)
  grep -q 'Codec Type: 14_4' <<<"$header" || fail "$root: the new file has no codec header: $header"
  grep -q 'Length: 0 minutes, 1' <<<"$header" || fail "$root: the new file does not hold the second: $header"
  [[ ! -s $work/err ]] || fail "$root: the batch run wrote to standard error: $(cat "$work/err")"
done
