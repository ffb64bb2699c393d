#!/usr/bin/env bash
# Installs the build tree under a prefix of a user's own and asks the desktop's MIME database (through gio, as
# file managers and file choosers read it) what .qd files are: the compressed format's type, not the floppy
# disk image type that the system's database also gives the *.qd glob; and the desktop entry names that type.
set -euo pipefail
source "${BASH_SOURCE%/*}/../../support/installed_tree.sh"
command -v gio >/dev/null || fail "gio is missing (Debian libglib2.0-bin, scripts/packages.txt)"
command -v update-mime-database >/dev/null || fail "update-mime-database is missing (Debian shared-mime-info)"

install_tree
type=audio/x-quendel
grep -qxF "MimeType=$type;" "$prefix/share/applications/quendel-encoder.desktop" ||
  fail "the desktop entry names no $type: $(grep '^MimeType=' "$prefix/share/applications/quendel-encoder.desktop")"

# A file of the format (by name and by its first bytes), one of the format under another name (by its bytes),
# and one of other bytes under the format's name (by name).
printf '\x2e\x71\x64\xfd\x00\x03\x00\x18' >"$work/talk.qd"
cp "$work/talk.qd" "$work/talk.bin"
head -c 4096 /dev/zero >"$work/zeros.qd"
for file in talk.qd talk.bin zeros.qd; do
  # The installed tree ahead of the system's own database, as for a prefix on XDG_DATA_DIRS.
  found=$(env XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$prefix/share:/usr/share" GIO_USE_VFS=local \
    gio info -a standard::content-type "$work/$file" | sed -n 's/^ *standard::content-type: //p')
  [[ $found == "$type" ]] || fail "$file is taken for '$found', not $type"
done
