#!/usr/bin/env bash
# Measures the CPU the Standalone takes with its window open under Xvfb, per thread and in all,
# over SECONDS (60 by default): first at rest (no audio device), then, when jackd is installed,
# with a click track from JACK's dummy driver playing through it. Needs a build (README).
#
#   scripts/window-cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
standalone=${BREVANE_BUILD_DIR:-build}/plugin/Brevane_artefacts/Release/Standalone/Brevane
ticks=$(getconf CLK_TCK)
home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$home"' EXIT

# CPU ticks (user + system) of a process or thread. The name in its stat line may hold spaces
# ("JUCE Timer"), so the fields are counted from after its closing parenthesis.
ticks_of() {
    local stat rest
    stat=$(cat "$1/stat")
    rest=${stat##*) }
    read -r -a f <<< "$rest"
    echo $(( ${f[11]} + ${f[12]} ))
}

# Prints "name: percent of one core" for each thread of pid, and the whole process, over the period.
measure() {
    local pid=$1 label=$2
    declare -A before
    for task in /proc/"$pid"/task/*; do
        before[$task]=$(ticks_of "$task")
    done
    local total_before total_after
    total_before=$(ticks_of /proc/"$pid")
    sleep "$seconds"
    total_after=$(ticks_of /proc/"$pid")
    echo "$label: $(echo "scale=2; 100 * ($total_after - $total_before) / ($ticks * $seconds)" | bc) % of one core over ${seconds} s"
    for task in /proc/"$pid"/task/*; do
        local used=$(( $(ticks_of "$task") - ${before[$task]:-0} ))
        [ "$used" -gt 0 ] && echo "    $(cat "$task/comm")$([ -n "${before[$task]:-}" ] || echo ' (started meanwhile)'): $(echo "scale=2; 100 * $used / ($ticks * $seconds)" | bc) %"
    done
    return 0
}

run_standalone() {
    HOME="$home" xvfb-run -a -s "-screen 0 1024x1024x24" "$standalone" >/dev/null 2>&1 &
    sleep 6
    pgrep -n -f "^$standalone" || pgrep -n -x Brevane
}

mkdir -p "$home/.config"
pid=$(run_standalone)
measure "$pid" "window open, at rest"
ls /proc/"$pid"/task | wc -l | sed "s/^/    threads: /"
kill -TERM "$pid"; wait || true

command -v jackd >/dev/null || { echo "jackd is not installed: no measurement with audio"; exit 0; }

cat > "$home/.config/Brevane.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
export JACK_NO_AUDIO_RESERVATION=1
HOME="$home" jackd -n brevane-cpu -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
export JACK_DEFAULT_SERVER=brevane-cpu
sleep 2
HOME="$home" jack_metro -b 240 -f 440 -A 0.9 -D 120 >/dev/null 2>&1 &
pid=$(run_standalone)
for port in $(HOME="$home" jack_lsp | grep -i '^brevane:.*in'); do
    HOME="$home" jack_connect metro:240_bpm "$port" || true
done
HOME="$home" jack_lsp -c | sed 's/^/    jack: /' | head -20
measure "$pid" "window open, click track playing through it"
kill -TERM "$pid"
