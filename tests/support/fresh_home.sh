#!/bin/sh
# Runs one test command in a home of its own: an empty directory made for it, with the XDG directories
# inside it, removed when the command ends. No test reads or writes the home of whoever runs the suite, and
# the first run on a machine sees the same state as the hundredth.
# Usage: fresh_home.sh <command> [arguments...]
home=$(mktemp -d "${TMPDIR:-/tmp}/qd-test-home.XXXXXX") || exit 125
trap 'rm -rf "$home"' EXIT
# A signal to this shell waits for the command, then still removes the home.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
HOME=$home
XDG_CONFIG_HOME=$home/.config
XDG_CACHE_HOME=$home/.cache
XDG_DATA_HOME=$home/.local/share
XDG_STATE_HOME=$home/.local/state
XDG_RUNTIME_DIR=$home/.run
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
mkdir -m 0700 "$XDG_RUNTIME_DIR" || exit 125
"$@"
