#!/usr/bin/env bash
# Builds codec_bench in a Release tree and runs it on one core: the held-aside prompts of both
# speakers, then further speech that the tables never saw (espeak-ng voices in six other languages).
# Usage: bench/codec/run_codec_bench.sh [build-dir] > report.md   (build output and errors on stderr)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-release}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target codec_bench >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/codec_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
extra="$work/extra"
mkdir "$extra"
i=0
while IFS='|' read -r voice text; do
    espeak-ng -v "$voice" -w "$extra/$(printf %02d $i)-$voice.wav" "$text"
    i=$((i + 1))
done <<'TEXTS'
de|Der Wind weht heute kalt über die Felder, und die Kinder laufen schnell nach Hause.
de+f3|Bitte schließen Sie die Tür, bevor Sie das Gebäude am Abend verlassen.
fr|Le train pour Lyon partira du quai numéro trois dans dix minutes environ.
fr+f2|Nous avons rendez-vous demain matin devant la vieille église du village.
it|La biblioteca resterà chiusa per lavori fino alla fine del mese prossimo.
it+m3|Mio fratello suona il pianoforte ogni sera dopo cena con grande passione.
pt|O mercado abre cedo e vende frutas frescas, peixe e pão quente.
pt+f4|Precisamos de mais tempo para terminar o relatório antes da reunião.
nl|De fietsers wachten geduldig bij het rode licht aan de overkant van de brug.
nl+m2|Gisteren heeft het de hele dag geregend in het noorden van het land.
pl|Proszę zostawić wiadomość po usłyszeniu sygnału, oddzwonimy najszybciej jak to możliwe.
pl+f1|W sobotę pojedziemy nad jezioro, jeżeli pogoda będzie ładna.
TEXTS

# The codec plug-in's warnings go to a log and only their number is shown; every other message, and
# the benchmark's failure, reaches standard error.
runner=()
command -v taskset >/dev/null && runner=(taskset -c 0)
status=0
"${runner[@]}" "$build/bin/codec_bench" --extra "$extra" 2> "$work/stderr" || status=$?
grep -v '^WARNING FROM ' "$work/stderr" >&2 || true
echo "codec warnings: $(grep -c '^WARNING FROM ' "$work/stderr" || true)" >&2
exit "$status"
