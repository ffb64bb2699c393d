#!/usr/bin/env bash
# Times qdpaste (two 500 MB version-4 files) and qdcut (a 1 GB file) beside cat of the
# same bytes in the same run, and reports the ratios and the tools' peak memory. cat may
# copy inside the kernel (copy_file_range); dd with 128 KiB blocks is timed too, as the
# copy through user space that the tools are bound to.
# Usage: tools_bench.sh <build-dir> [work-dir]
set -euo pipefail

build=${1:?usage: tools_bench.sh <build-dir> [work-dir]}
bin=$(cd "$build/bin" && pwd)
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/qdbench.XXXXXX")}
mkdir -p "$work"
trap 'rm -f "$work"/*.qd "$work"/cat.out' EXIT
runs=${QD_BENCH_RUNS:-5}
block=2736

be32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)); }
be16() { printf '\\x%02x\\x%02x' $(($1 >> 8 & 255)) $(($1 & 255)); }

# An interleaved version-4 file of the given number of "Int4" blocks, no texts.
make_clip() {
    local path=$1 blocks=$2
    local data=$((blocks * block)) h=57
    local end=$((16 + h + data))
    local pad=$(((4 - end % 4) % 4))
    local table=$((end + pad))
    {
        printf '%b' "\\x2e\\x71\\x64\\xfd$(be16 4)$(be16 0)\\x2e\\x71\\x64\\x34$(be32 $((h + data + pad)))"
        printf '%b' "$(be16 4)$(be16 0)$(be16 $h)$(be16 2)$(be32 38)$(be32 $data)$(be32 114000)$(be32 114000)"
        printf '%b' "$(be16 12)$(be16 228)$(be32 0)$(be32 0x1F400000)$(be16 16)$(be16 1)"
        printf '%b' "\\x04Int4\\x0428_8\\x01\\x00\\x00\\x00\\x00\\x00\\x00"
        head -c "$data" /dev/urandom
        head -c "$pad" /dev/zero
        printf '%b' "QdTC$(be32 16)\\x2e\\x71\\x64\\x34$(be32 8)QdTC$(be32 $table)"
    } > "$path"
}

# Best wall time (s) and largest peak RSS (KiB) of a command over the runs.
measure() {
    local best="" peak=0 t m
    for ((i = 0; i < runs; i++)); do
        rm -f "$work/out.qd" "$work/cat.out"
        if [[ -x /usr/bin/time ]]; then
            /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > /dev/null 2>&1 || true
            read -r t m < "$work/time.txt"
        else
            local s=$(date +%s.%N)
            "$@" > /dev/null 2>&1 || true
            t=$(echo "$(date +%s.%N) - $s" | bc) m=0
        fi
        if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
        ((m > peak)) && peak=$m
    done
    echo "$best $peak"
}

echo "making inputs in $work"
make_clip "$work/a.qd" 191625 # 500 MiB of data each
make_clip "$work/b.qd" 191625
make_clip "$work/c.qd" 392449 # 1 GiB
cat "$work"/*.qd > /dev/null  # into the page cache

cd "$work"
read -r paste_t paste_m < <(measure "$bin/qdpaste" out.qd a.qd b.qd)
read -r pcat_t _ < <(measure sh -c 'cat a.qd b.qd > cat.out')
read -r cut_t cut_m < <(measure "$bin/qdcut" out.qd c.qd 0 100:0:0:0)
read -r ccat_t _ < <(measure sh -c 'cat c.qd > cat.out')
read -r pdd_t _ < <(measure sh -c 'dd if=a.qd of=cat.out bs=128K && dd if=b.qd of=cat.out bs=128K oflag=append conv=notrunc')
read -r cdd_t _ < <(measure dd if=c.qd of=cat.out bs=128K)

ratio() { echo "$1 / $2" | bc -l; }
printf 'qdpaste 2 x 500 MB: %ss; cat %ss, ratio %.2f; dd %ss, ratio %.2f; peak %d KiB\n' \
    "$paste_t" "$pcat_t" "$(ratio "$paste_t" "$pcat_t")" "$pdd_t" "$(ratio "$paste_t" "$pdd_t")" "$paste_m"
printf 'qdcut 1 GB:         %ss; cat %ss, ratio %.2f; dd %ss, ratio %.2f; peak %d KiB\n' \
    "$cut_t" "$ccat_t" "$(ratio "$cut_t" "$ccat_t")" "$cdd_t" "$(ratio "$cut_t" "$cdd_t")" "$cut_m"
echo "target: ratio within 1.3, peak under 16384 KiB"
