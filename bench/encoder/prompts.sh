#!/usr/bin/env bash
# What one batch run of the encoder program costs: short prompts (1 s and 5 s, cut from the en speech) one
# program run per file, beside speexenc (narrow band, quality 4: 8 kbit/s) and opusenc (8 kbit/s) on the same
# files; `encoder --help`; an hour of speech beside `qdcodec encode` and speexenc; the write calls that the
# encoder and the console tools make per 4 KiB of what they write; and the time a finished file's syncs take.
#   bench/encoder/prompts.sh [<build directory> [<directory to keep the coded files in>]]
# Environment: QD_BENCH_PROMPTS (files per set, 20), QD_BENCH_ROUNDS (rounds of the short sets, 7),
# QD_BENCH_LONG_ROUNDS (rounds of the hour, 3), QD_BENCH_CORE (the one core everything timed runs on, 2),
# QD_BENCH_EMPTY_WINDOW (the bare Qt window timed as the floor of a Qt program's start; the build's
# empty_window, left out when there is none).
# Each round runs every program over the same set in turn, the order turning from round to round; a
# program's figure is the median over the rounds. speexenc and opusenc (Debian speex, opus-tools) are
# installed when missing and the script runs as root. The batch run goes offscreen (no DISPLAY), with a
# settings store of its own.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
keep=${2:-}
prompts=${QD_BENCH_PROMPTS:-20}
rounds=${QD_BENCH_ROUNDS:-7}
longRounds=${QD_BENCH_LONG_ROUNDS:-3}
core=${QD_BENCH_CORE:-2}
bin=$build/bin
window=${QD_BENCH_EMPTY_WINDOW:-$bin/empty_window}
[[ -x $window ]] || window=
for program in encoder qdcodec qdx qdcut qdpaste; do
  [[ -x $bin/$program ]] || { echo "$bin/$program is missing: build it first" >&2; exit 1; }
done
if ! command -v speexenc > /dev/null || ! command -v opusenc > /dev/null || ! command -v strace > /dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends speex opus-tools strace > /dev/null
  else
    echo "speexenc, opusenc or strace is missing (Debian speex, opus-tools, strace; run as root to install)" >&2
    exit 1
  fi
fi
. "$build/speech.sh"
. "$(dirname "$0")/../common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qdprompts.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME=$work/config
printf '[Default Settings]\nTitle=Prompt\nAuthor=Bench\n' > "$work/settings.ini"
mkdir -m 700 "$work/runtime"

# The sets: prompts spread over the en speech, each cut or padded with silence to its length; the hour is every
# prompt in name order, repeated.
mapfile -t all < <(find "$(speech_dir en)"/ -name '*.wav' | LC_ALL=C sort)
((${#all[@]} >= prompts * 5)) || { echo "too few prompts under $(speech_dir en)" >&2; exit 1; }
mkdir -p "$work/1s" "$work/5s" "$work/long"
step=$((${#all[@]} / prompts))
for ((i = 0; i < prompts; i++)); do
  name=$(printf 'p%03d.wav' "$i")
  first=$((i * step))
  sox -V1 "${all[first]}" -r 8000 -b 16 -c 1 "$work/1s/$name" pad 0 1 trim 0 1
  sox -V1 "${all[@]:first:5}" -r 8000 -b 16 -c 1 "$work/5s/$name" pad 0 5 trim 0 5
done
sox "${all[@]}" -r 8000 -b 16 -c 1 "$work/prompts.wav"
repeats=$(echo "3600 / $(soxi -D "$work/prompts.wav")" | bc)
sox "$work/prompts.wav" "$work/long/hour.wav" repeat "$repeats" trim 0 3600
rm "$work/prompts.wav"

# One program over every file of a set, pinned to the core; prints the seconds it took. A failed run ends
# the benchmark.
run_set() { # program set
  local program=$1 dir=$2 start end
  start=$(date +%s%N)
  taskset -c "$core" bash -c '
    program=$1 dir=$2 bin=$3 settings=$4 log=$5 window=$6 runtime=$7
    for f in "$dir"/*.wav; do
      case $program in
      encoder) "$bin/encoder" "$f" "$settings" 2>> "$log" ;;
      help) "$bin/encoder" --help > /dev/null ;;
      window) QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime "$window" 2>> "$log" ;;
      qdcodec) "$bin/qdcodec" encode "$f" "${f%.wav}.frames" 2>> "$log" ;;
      speexenc) speexenc --quiet -n --quality 4 "$f" "${f%.wav}.spx" ;;
      opusenc) opusenc --quiet --bitrate 8 "$f" "${f%.wav}.opus" ;;
      esac || { echo "$program failed on $f" >&2; tail "$log" >&2; exit 1; }
    done' _ "$program" "$dir" "$bin" "$work/settings.ini" "$work/programs.log" "$window" "$work/runtime"
  end=$(date +%s%N)
  echo "scale=6; ($end - $start) / 1000000000" | bc
}

# Rounds over one set; prints "program median-seconds-per-file" for each program.
time_set() { # set rounds files programs...
  local dir=$1 n=$2 files=$3 r i k
  shift 3
  local programs=("$@") count=$#
  for ((r = 0; r < n; r++)); do
    for ((i = 0; i < count; i++)); do
      k=$(((i + r) % count))
      echo "${programs[k]} $(run_set "${programs[k]}" "$dir")" >> "$work/times"
    done
  done
  for program in "${programs[@]}"; do
    echo "$program $(awk -v p="$program" -v f="$files" '$1 == p {print $2 / f}' "$work/times" | median)"
  done
  rm "$work/times"
}

ms() { printf '%.1f' "$(echo "$1 * 1000" | bc -l)"; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

echo "## Batch runs, one program run per file (core $core, median of $rounds rounds of $prompts files)"
echo
echo "| set | encoder | speexenc | opusenc | encoder / speexenc | encoder / opusenc |"
echo "|---|---|---|---|---|---|"
for set in 1s 5s; do
  declare -A t=()
  while read -r program seconds; do t[$program]=$seconds; done < <(time_set "$work/$set" "$rounds" "$prompts" \
    encoder speexenc opusenc ${window:+$([[ $set == 1s ]] && echo window)})
  printf '| %s prompts | %s ms | %s ms | %s ms | %s | %s |\n' "$set" "$(ms "${t[encoder]}")" "$(ms "${t[speexenc]}")" \
    "$(ms "${t[opusenc]}")" "$(ratio "${t[encoder]}" "${t[speexenc]}")" "$(ratio "${t[encoder]}" "${t[opusenc]}")"
  if [[ $set == 1s && -n $window ]]; then floor=${t[window]} floorBase=${t[speexenc]}; fi
  unset t
done
read -r _ help < <(time_set "$work/1s" "$rounds" "$prompts" help)
printf '| `encoder --help` | %s ms | | | | |\n' "$(ms "$help")"
if [[ -n $window ]]; then
  printf '| a bare Qt window, offscreen (with the 1 s set) | %s ms | | | %s | |\n' "$(ms "$floor")" \
    "$(ratio "$floor" "$floorBase")"
fi
echo

echo "## An hour of speech (core $core, median of $longRounds rounds)"
echo
declare -A t=()
while read -r program seconds; do t[$program]=$seconds; done < <(time_set "$work/long" "$longRounds" 1 \
  encoder qdcodec speexenc)
echo "| encoder batch run | qdcodec encode | speexenc | encoder / qdcodec | encoder / speexenc |"
echo "|---|---|---|---|---|"
printf '| %.2f s | %.2f s | %.2f s | %s | %s |\n' "${t[encoder]}" "${t[qdcodec]}" "${t[speexenc]}" \
  "$(ratio "${t[encoder]}" "${t[qdcodec]}")" "$(ratio "${t[encoder]}" "${t[speexenc]}")"
echo

# Write calls on the files a program creates or opens for writing in the work directory, and the bytes they
# wrote; strace follows the descriptors from open to close.
count_writes() { # label file-it-writes command...
  local label=$1 written=$2
  shift 2
  # The exit status is not looked at (qdx ends with 1 after a rewrite); the file must be there.
  rm -f "$written"
  strace -f -qq -s 0 -e trace=openat,open,creat,close,dup,dup2,dup3,fcntl,write,pwrite64,writev,pwritev \
    -o "$work/strace" "$@" \
    > /dev/null 2>&1 || true
  [[ -s $written ]] || { echo "$label wrote no $written" >&2; exit 1; }
  awk -v label="$label" -v dir="$work" '
    # The result of the call: what follows the last " = ", a number or -1 with the error.
    function ret(   n, parts) { n = split($0, parts, " = "); return n > 1 ? parts[n] + 0 : -1 }
    # The descriptor, the first argument of the call named.
    function fd(call,   rest) { rest = substr($0, index($0, call "(") + length(call) + 1); return rest + 0 }
    { pid = $1 }
    # Files in the work directory (a file without a name there too, and its reopening through /proc), not the
    # settings store.
    / (openat|open|creat)\(/ && (index($0, "\"" dir) || index($0, "\"/proc/self/fd/")) && !index($0, dir "config") &&
      ($0 ~ /O_WRONLY|O_RDWR| creat\(/) && ret() >= 0 { out[ret()] = 1 }
    / close\(/ { delete out[fd("close")] }
    # A copy of a descriptor writes the same file.
    / (dup|dup2|dup3)\(/ { call = $2; sub(/\(.*/, "", call); if (fd(call) in out && ret() >= 0) out[ret()] = 1 }
    / fcntl\(.*F_DUPFD/ { if (fd("fcntl") in out && ret() >= 0) out[ret()] = 1 }
    / (write|pwrite64|writev|pwritev)\(/ {
      call = $2; sub(/\(.*/, "", call)
      if (!(fd(call) in out)) next
      # A call that another thread interrupted in the log ends on a later line.
      if ($0 ~ /<unfinished \.\.\.>$/) { pending[pid] = 1; next }
      if (ret() > 0) { calls++; bytes += ret() }
    }
    /<\.\.\. (write|pwrite64|writev|pwritev) resumed>/ && (pid in pending) {
      delete pending[pid]
      if (ret() > 0) { calls++; bytes += ret() }
    }
    END { printf "| %s | %d | %d | %.2f |\n", label, calls, bytes, bytes ? calls / (bytes / 4096) : 0 }
  ' "$work/strace"
}

echo "## Write calls on the files written"
echo
echo "| run | write calls | bytes | calls per 4 KiB |"
echo "|---|---|---|---|"
sox "$work/long/hour.wav" "$work/ten.wav" trim 0 600
count_writes "encoder, 10 minutes" "$work/ten.qd" "$bin/encoder" "$work/ten.wav" "$work/settings.ini"
count_writes "encoder, 1 s prompt" "$work/1s/p000.qd" "$bin/encoder" "$work/1s/p000.wav" "$work/settings.ini"
count_writes "speexenc, 10 minutes" "$work/ten.spx" speexenc --quiet -n --quality 4 "$work/ten.wav" "$work/ten.spx"
count_writes "qdcodec encode, 10 minutes" "$work/ten.frames" "$bin/qdcodec" encode "$work/ten.wav" "$work/ten.frames"
count_writes "qdpaste, the hour twice" "$work/joined.qd" "$bin/qdpaste" "$work/joined.qd" "$work/long/hour.qd" \
  "$work/long/hour.qd"
count_writes "qdcut, 30 minutes of the hour" "$work/cut.qd" "$bin/qdcut" "$work/cut.qd" "$work/long/hour.qd" 10:0 40:0
count_writes "qdx, the hour under a new title" "$work/titled.qd" "$bin/qdx" -tRetitled "-o$work/titled.qd" \
  "$work/long/hour.qd"
echo

# What making a finished file durable costs per file: the time spent in fsync (the file before its rename, the
# folder after) by one program run per 1 s prompt, as strace -T gives each call's time, beside the run's wall
# time. Medians over the set.
sync_cost() { # label kind
  local label=$1 kind=$2 f start end
  for f in "$work/1s"/*.wav; do
    local cmd=()
    case $kind in
    encoder) cmd=("$bin/encoder" "$f" "$work/settings.ini") ;;
    qdcodec) cmd=("$bin/qdcodec" encode "$f" "${f%.wav}.frames") ;;
    qdx) cmd=("$bin/qdx" -tRetitled "-o${f%.wav}.titled.qd" "${f%.wav}.qd") ;;
    esac
    start=$(date +%s%N)
    taskset -c "$core" "${cmd[@]}" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    taskset -c "$core" strace -f -qq -T -e trace=fsync,fdatasync -o "$work/sync" "${cmd[@]}" > /dev/null 2>&1 || true
    # A call another thread interrupted in the log gives its time on the line that resumes it.
    awk -v wall=$(((end - start) / 1000)) '/(fsync|fdatasync)\(/ && !/resumed>/ { calls++ }
      match($0, /<[0-9.]+>$/) { t += substr($0, RSTART + 1, RLENGTH - 2) }
      END { printf "%d %.3f %.3f\n", calls, t * 1000, wall / 1000 }' "$work/sync"
  done > "$work/syncs"
  printf '| %s | %s | %s ms | %s ms |\n' "$label" "$(awk '{print $1}' "$work/syncs" | median)" \
    "$(awk '{print $2}' "$work/syncs" | median)" "$(awk '{print $3}' "$work/syncs" | median)"
}

echo "## Making a finished file durable, per 1 s prompt (core $core, median over $prompts files)"
echo
echo "| run | fsync calls | time in fsync | whole run, untraced |"
echo "|---|---|---|---|"
sync_cost "encoder batch run" encoder
sync_cost "qdcodec encode" qdcodec
sync_cost "qdx, the coded prompt under a new title" qdx
echo

echo "## Start-up of a batch run of a 1 s prompt"
echo
LD_DEBUG=statistics "$bin/encoder" "$work/1s/p000.wav" "$work/settings.ini" 2> "$work/ld" > /dev/null
LD_DEBUG=files "$bin/encoder" "$work/1s/p000.wav" "$work/settings.ini" 2> "$work/ldfiles" > /dev/null
echo "- the dynamic loader before main: $(awk -F: '/total startup time in dynamic loader/ {print $3 + 0; exit}' \
  "$work/ld") cycles"
echo "- shared objects started, plug-ins included: $(grep -c 'calling init:' "$work/ldfiles")"
echo "- relocations, plug-ins included: $(awk -F: '/final number of relocations:/ {print $3 + 0; exit}' "$work/ld")"
echo "- libraries the program needs directly or through others (ldd): $(ldd "$bin/encoder" | wc -l)"

# The coded files, to compare with those of another build (cmp): the same speech gives the same bytes.
if [[ -n $keep ]]; then
  mkdir -p "$keep"
  for set in 1s 5s long; do
    mkdir -p "$keep/$set"
    cp "$work/$set"/*.qd "$keep/$set"/
  done
  (cd "$keep" && sha256sum */*.qd > checksums.txt)
  echo
  echo "coded files and their checksums kept in $keep"
fi
