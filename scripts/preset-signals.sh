#!/usr/bin/env bash
# Writes the test material the factory presets are tuned and measured on: 48 kHz stereo WAV
# files of 8 s, levels as a mix would give them (peaks between -12 and -1 dBFS).
# Usage: scripts/preset-signals.sh FOLDER   (needs sox)
set -euo pipefail
out=${1:?usage: preset-signals.sh FOLDER}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
r=(-r 48000)
# Repeatable: the same noise on every run, so measurements can be repeated exactly.
sox() { command sox -R "$@"; }

# Places each "file offset-in-seconds" pair in one mono track of the given length.
place() {
    local length=$1 result=$2
    shift 2
    local inputs=("-n" "${r[@]}" "-c" "1" "$tmp/silence.wav")
    sox -n "${r[@]}" -c 1 "$tmp/silence.wav" trim 0 "$length"
    local args=(-m -v 0.5 "$tmp/silence.wav")
    local i=0
    while [ $# -gt 0 ]; do
        sox "$1" "$tmp/p$i.wav" pad "$2"
        args+=(-v 0.5 "$tmp/p$i.wav")
        i=$((i + 1))
        shift 2
    done
    sox "${args[@]}" "$result" trim 0 "$length"
    : "${inputs[@]}"
}

# Each instrument peaks at -3 dBFS, as a track recorded with headroom would.
stereo() { sox "$1" -c 2 "$2" gain -n -3; }

# Drums at 120 bpm: kick on 1 and 3 (and the "and" of 3), snare on 2 and 4, eighth-note hats.
sox -n "${r[@]}" -c 1 "$tmp/kick.wav" synth 0.35 sine 160:45 fade q 0.001 0.35 0.3 gain -3
sox -n "${r[@]}" -c 1 "$tmp/snareTone.wav" synth 0.18 sine 190 fade q 0.001 0.18 0.16 gain -8
sox -n "${r[@]}" -c 1 "$tmp/snareNoise.wav" synth 0.22 noise gain -10 highpass 1200 fade q 0.001 0.22 0.2 gain -6
sox -m "$tmp/snareTone.wav" "$tmp/snareNoise.wav" "$tmp/snare.wav"
sox -n "${r[@]}" -c 1 "$tmp/hat.wav" synth 0.06 noise gain -10 highpass 7000 fade q 0.001 0.06 0.05 gain -16
bar=()
for beat in 0 1 2 3; do
    t=$(echo "$beat * 0.5" | bc -l)
    bar+=("$tmp/hat.wav" "$t" "$tmp/hat.wav" "$(echo "$t + 0.25" | bc -l)")
done
place 2 "$tmp/drumBar.wav" "$tmp/kick.wav" 0 "$tmp/kick.wav" 1.0 "$tmp/kick.wav" 1.25 \
    "$tmp/snare.wav" 0.5 "$tmp/snare.wav" 1.5 "${bar[@]}"
sox "$tmp/drumBar.wav" "$tmp/drums.wav" repeat 3
stereo "$tmp/drums.wav" "$out/drums.wav"
# The same kit without its kick, at the level it has in the full kit: what a key that hears
# only the low end should leave alone.
place 2 "$tmp/topBar.wav" "$tmp/snare.wav" 0.5 "$tmp/snare.wav" 1.5 "${bar[@]}"
sox "$tmp/topBar.wav" "$tmp/top.wav" repeat 3
sox -m -v 1 "$tmp/top.wav" -v 0 "$tmp/drums.wav" "$tmp/topAligned.wav"
factor=$(sox "$tmp/drums.wav" -n stat -v 2>&1)
sox "$tmp/topAligned.wav" -c 2 "$out/drums-without-kick.wav" vol "$factor" gain -3

# Bass: eighth-note plucked notes, played unevenly (up to 12 dB apart).
notes=(A1 A1 C2 A1 G1 G1 E1 G1)
gains=(-4 -14 -6 -16 -3 -12 -8 -15)
bassParts=()
for i in "${!notes[@]}"; do
    sox -n "${r[@]}" -c 1 "$tmp/b$i.wav" synth 0.25 sawtooth "${notes[$i]}" gain -6 lowpass 500 fade q 0.003 0.25 0.05 gain "${gains[$i]}"
    bassParts+=("$tmp/b$i.wav")
done
sox "${bassParts[@]}" "$tmp/bassBar.wav"
sox "$tmp/bassBar.wav" "$tmp/bass.wav" repeat 3
stereo "$tmp/bass.wav" "$out/bass.wav"

# Acoustic guitar: strummed E and A chords, quarter notes, some strums far harder than others.
strum() { # chord notes..., then gain last
    local file=$1 gain=$2
    shift 2
    local specs=() n=0
    for note in "$@"; do specs+=(pluck "$note"); n=$((n + 1)); done
    sox -n "${r[@]}" -c "$n" "$tmp/strum.wav" synth 0.5 "${specs[@]}" fade q 0.002 0.5 0.1
    sox "$tmp/strum.wav" -c 1 "$file" remix - gain "$gain"
}
guitarParts=()
gains=(-6 -15 -9 -16 -3 -14 -8 -15)
for i in "${!gains[@]}"; do
    if [ $((i / 4)) -eq 0 ]; then strum "$tmp/g$i.wav" "${gains[$i]}" E2 B2 E3 G#3 B3 E4
    else strum "$tmp/g$i.wav" "${gains[$i]}" A2 E3 A3 C#4 E4; fi
    guitarParts+=("$tmp/g$i.wav")
done
sox "${guitarParts[@]}" "$tmp/guitarBar.wav"
sox "$tmp/guitarBar.wav" "$tmp/guitar.wav" repeat 1
stereo "$tmp/guitar.wav" "$out/guitar.wav"

# Piano: a phrase from soft to loud, long decays.
pianoParts=()
notes=(C4 E4 G4 C5 G4 E4 C4 G3)
gains=(-22 -18 -14 -9 -4 -8 -14 -20)
for i in "${!notes[@]}"; do
    sox -n "${r[@]}" -c 2 "$tmp/k.wav" synth 1.0 pluck "${notes[$i]}" pluck "$(echo "${notes[$i]}" | tr '3456' '2345')" fade q 0.002 1.0 0.3
    sox "$tmp/k.wav" -c 1 "$tmp/k$i.wav" remix - gain "${gains[$i]}"
    pianoParts+=("$tmp/k$i.wav")
done
sox "${pianoParts[@]}" "$tmp/piano.wav"
stereo "$tmp/piano.wav" "$out/piano.wav"

# Vocal: sung syllables (a buzzing source through two formants, with vibrato), phrases 10 dB apart.
vocalParts=()
pitches=(220 247 262 247 220 196 220 262 294 262 247 220 196 220 247 220)
gains=(-14 -10 -6 -12 -18 -8 -4 -10 -16 -6 -12 -20 -7 -13 -5 -15)
for i in "${!pitches[@]}"; do
    sox -n "${r[@]}" -c 1 "$tmp/v$i.wav" synth 0.42 sawtooth "${pitches[$i]}" gain -20 tremolo 5.5 20 \
        sinc 150-3500 equalizer 700 1q 8 equalizer 1200 1.5q 6 fade h 0.04 0.42 0.08 pad 0 0.08 gain "${gains[$i]}"
    vocalParts+=("$tmp/v$i.wav")
done
sox "${vocalParts[@]}" "$tmp/vocal.wav"
stereo "$tmp/vocal.wav" "$out/vocal.wav"

# A mix: drums, bass and guitar together, and the same with the level pushed to the top.
sox "$tmp/guitar.wav" "$tmp/guitar8.wav" repeat 1
sox -m -v 0.35 "$tmp/drums.wav" -v 0.4 "$tmp/bass.wav" -v 0.3 "$tmp/guitar8.wav" "$tmp/mix.wav" trim 0 8
sox "$tmp/mix.wav" -c 2 "$out/mix.wav" gain -n -3
sox "$tmp/mix.wav" -c 2 "$out/mix-hot.wav" gain -n -0.5
