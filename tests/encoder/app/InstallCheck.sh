#!/usr/bin/env bash
# Installs the build tree into a staging directory and starts the installed encoder from there: the help
# text, the window with the installed plug-ins, the help page and the desktop entry in their places.
set -euo pipefail
build=${1:?build directory}
stage=$(mktemp -d)
config=$(mktemp -d)
trap 'rm -rf "$stage" "$config"' EXIT
DESTDIR=$stage cmake --install "$build" >/dev/null
prefix=$stage$(cmake -L -N "$build" | sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p')
plugins=$stage$(cmake -L -N "$build" | sed -n 's/^QD_PLUGIN_INSTALL_DIR:PATH=//p')
for f in bin/encoder share/quendel/encoder-help.html share/applications/quendel-encoder.desktop \
         share/icons/hicolor/scalable/apps/quendel-encoder.svg share/icons/hicolor/48x48/apps/quendel-encoder.png \
         share/icons/hicolor/256x256/apps/quendel-encoder.png; do
  [[ -e $prefix/$f ]] || { echo "not installed: $f" >&2; exit 1; }
done
for f in qd3214_4.so micgrab.so; do
  [[ -e $plugins/$f ]] || { echo "plug-in $f not installed in $plugins" >&2; exit 1; }
done
"$prefix/bin/encoder" --help | grep -q '^usage: encoder'
# The installed program starts with the installed plug-in and waits for the user (ended by the time-out).
status=0
XDG_CONFIG_HOME=$config QD_AUDIO=fake QD_PLUGIN_DIR=$plugins QT_QPA_PLATFORM=offscreen \
  timeout 3 "$prefix/bin/encoder" 2>"$config/err" || status=$?
if [[ $status -ne 124 ]] || grep -q '^encoder: ' "$config/err"; then
  echo "the installed encoder did not start (status $status):" >&2
  cat "$config/err" >&2
  exit 1
fi
