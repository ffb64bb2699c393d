#!/usr/bin/env bash
# Fails when the folders of a source tree include each other in a loop (one folder's header reaching up into
# a folder that depends on it), naming the loop: each folder's libraries must link only downward.
# Usage: includes_run_downward.sh <tree>
set -euo pipefail
tree=${1:?source tree}

# One line "from to" for every include of a sibling folder: #include "to/...".
pairs() {
    local dir from
    for dir in "$tree"/*/; do
        from=$(basename "$dir")
        echo "$from $from"
        { grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z0-9_]+/' "$dir" || true; } |
            sed -E 's/.*"([A-Za-z0-9_]+)\/$/\1/' | sort -u | while read -r to; do
            if [[ $to != "$from" && -d $tree/$to ]]; then echo "$from $to"; fi
        done
    done
}

# tsort names the folders of each loop it finds.
if ! loops=$(pairs | tsort 2>&1 >/dev/null); then
    echo "folders of $tree that include each other:" >&2
    echo "$loops" | grep -v 'input contains a loop' | sed 's/^tsort: /  /' >&2
    exit 1
fi
