#!/usr/bin/env bash
# Renders each factory preset on the test material that matches it (scripts/preset-signals.sh)
# and prints the gain reduction brevane-render reports, the peak out and the RMS in and out:
# the figures of the README's preset table.
#   scripts/measure-presets.sh [RENDERER]   (needs sox)
set -euo pipefail
cd "$(dirname "$0")/.."
render=${1:-build/tools/render/brevane-render_artefacts/Release/brevane-render}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/preset-signals.sh "$work" 2>/dev/null

rms() { sox "$1" -n stats 2>&1 | awk '/RMS lev dB/ { print $4 }'; }

measure() { # preset, material
    local out
    out=$("$render" --preset "$1" "$work/$2.wav" -o "$work/out.wav" --block 64)
    printf '%-20s %-19s largest %6s dB  average %6s dB  peak out %9s  RMS %s -> %s dB\n' "$1" "$2" \
        "$(sed -n 's/.*largest gain reduction: -\{0,1\}\([0-9.]*\).*/\1/p' <<<"$out")" \
        "$(sed -n 's/.*average gain reduction: -\{0,1\}\([0-9.]*\).*/\1/p' <<<"$out")" \
        "$(sed -n 's/.*peak out: *\(.*\)/\1/p' <<<"$out")" "$(rms "$work/$2.wav")" "$(rms "$work/out.wav")"
}

while IFS=: read -r preset material; do
    measure "$preset" "$material"
done <<'LIST'
Vocal Leveler:vocal
Vocal Up Front:vocal
Broadcast Voice:vocal
Bass Control:bass
Bass Keyed Leveler:bass
Acoustic Guitar:guitar
Piano:piano
Drum Bus Glue:drums
Parallel Drums:drums
Room Crush:drums
Mix Bus Gentle:mix
Peak Catcher 4x:mix-hot
Kick-Keyed Bus:drums
Kick-Keyed Bus:drums-without-kick
Low-End Pump:mix
LIST
