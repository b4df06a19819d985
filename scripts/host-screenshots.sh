#!/usr/bin/env bash
# Opens the plug-in's own window in real Linux hosts on a virtual display (Xvfb + openbox) and
# saves screenshots: each time the whole screen (<name>.png) and the plug-in's window alone
# (<name>-window.png). For people checking how the editor sits in hosts; not a test.
#
#   scripts/host-screenshots.sh [BUNDLE_DIR] [OUT_DIR]
#
# BUNDLE_DIR holds Brevane.vst3 and Brevane.lv2, or VST3/ and LV2/ folders holding them
# (default: the build tree's artefacts). OUT_DIR defaults to /tmp/hostshots.
# HOSTS=ardour or HOSTS=jalv takes only one kind of host (default: both; HOSTS=ardour-presets
# takes only Ardour's preset menus); SETTLE=seconds sets
# the wait between a window appearing and its screenshot (default 4).
#
# Everything runs in a temporary HOME with only these bundles in ~/.vst3 and ~/.lv2 (LV2_PATH
# points there too), a private JACK server on the dummy driver and a display of its own, so no
# user's settings, audio device or plug-in folder is touched. The one file outside HOME the
# editor writes, its remembered size in /var/.Brevane, is put aside and restored (see below).
#
# Ardour 7: a session made with luasession (ardour7-lua) holds a track "LV2" and a track
# "VST3", each with the plug-in first in its strip. The plug-in windows are opened by Ardour
# itself when the session loads, from the window state a session keeps in <Extra><UI>
# ("P-<route id>-<processor id>", custom-ui 1 = the plug-in's own editor, 0 = Ardour's generic
# controls). The interface scale is the "font-scale" option of ~/.config/ardour7/ui_config
# (1024 per percent: 102400 = 100 %, 204800 = 200 %).
# The preset menus (ardour-lv2-presets, ardour-vst3-presets): the generic window, its preset
# selector clicked PRESET_FROM_RIGHT pixels from the window's right edge, PRESET_Y from its top
# (default 206 and 18, where Ardour 7 puts it at 100 %).
# jalv.gtk3 / jalv.qt5: the LV2 UI, then the host window set to 500x700 with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."

bundles=${1:-${BREVANE_BUILD_DIR:-build}/plugin/Brevane_artefacts/Release}
out=${2:-/tmp/hostshots}
hosts=${HOSTS:-ardour jalv}
settle=${SETTLE:-4}   # seconds between a window showing and its screenshot
uri=https://plugins.sablecrest.example/brevane

find_bundle() {
    local name=$1 sub=$2
    if [ -d "$bundles/$name" ]; then echo "$bundles/$name"
    elif [ -d "$bundles/$sub/$name" ]; then echo "$bundles/$sub/$name"
    else echo "No $name in $bundles or $bundles/$sub (build first, or pass the folder)" >&2; exit 1
    fi
}
vst3=$(find_bundle Brevane.vst3 VST3)
lv2=$(find_bundle Brevane.lv2 LV2)

missing=()
for tool in Xvfb openbox xdotool xwininfo import jackd jack_wait ardour ardour7-lua jalv.gtk3 jalv.qt5; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
# jalv embeds the X11 UI through suil's wrappers, whose libraries Debian only suggests.
for wrapper in /usr/lib/x86_64-linux-gnu/suil-0/libsuil_x11_in_{gtk3,qt5}.so; do
    [ -e "$wrapper" ] || missing+=("$wrapper")
    [ -e "$wrapper" ] && ldd "$wrapper" | grep -q "not found" && missing+=("libraries of $wrapper")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing: ${missing[*]}" >&2
    echo "Install with: apt-get install xvfb openbox xdotool x11-utils imagemagick jackd2 ardour jalv libsuil-0-0 libqt5x11extras5" >&2
    exit 1
fi

work=$(mktemp -d)
pids=()

# The editor keeps its last size for all users in /var/.Brevane (JUCE's common settings on
# Linux), outside HOME: it is put aside here, cleared before each host so every host opens the
# editor at its default size, and put back at the end.
prefs=/var/.Brevane/Brevane.settings
if [ -e "$prefs" ]; then cp -p "$prefs" "$work/prefs.saved"; fi
reset_prefs() {
    rm -f "$prefs" 2>/dev/null || true
    [ ! -e "$prefs" ] || echo "Cannot clear $prefs: the editor may open at the size stored there" >&2
}

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -e "$work/prefs.saved" ]; then cp -p "$work/prefs.saved" "$prefs" 2>/dev/null || true
    else rm -f "$prefs" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home
export LV2_PATH=$HOME/.lv2
export JACK_DEFAULT_SERVER=brevane-hostshots-$$
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$out"
cp -Rp "$vst3" "$HOME/.vst3/"   # keeps the build time: Ardour ignores a scan cache not newer than the module
cp -Rp "$lv2" "$HOME/.lv2/"
log=$out/host-screenshots.log          # what was shot, with the window trees
host_log=$out/host-output.log          # what the hosts, JACK and the display printed
: > "$log"
: > "$host_log"
failures=0
echo "Bundles: $vst3 $lv2" | tee -a "$log"

# Starts a background process, remembered for the cleanup; its pid is in $last.
start() {
    "$@" >>"$host_log" 2>&1 &
    last=$!
    pids+=("$last")
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Waits up to $2 seconds for a visible window whose title matches $1 and prints its id.
wait_window() {
    local pattern=$1 seconds=$2 id
    for _ in $(seq $((seconds * 2))); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.5
    done
    return 1
}

# Saves the whole screen as $1.png and window $2 alone as $1-window.png.
shoot() {
    local name=$1 window=$2
    import -window root "$out/$name.png"
    import -window "$window" "$out/$name-window.png"
    echo "$out/$name.png: window $(xdotool getwindowname "$window")," \
         "$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')" | tee -a "$log"
    # The windows inside, the plug-in's own among them, with their sizes.
    xwininfo -id "$window" -tree | grep -E '^ +0x' >> "$log"
}

start_display() {
    local size=$1
    start Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp 5>"$work/display"
    xvfb=$last
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
    start openbox
    openbox=$last
    sleep 1
}

stop_display() {
    stop "$openbox"
    stop "$xvfb"
}

# --- Ardour -------------------------------------------------------------------------------

ardour_setup() {
    local dir=$HOME/.config/ardour7
    mkdir -p "$dir"
    touch "$dir/.a7"   # been here before: no first-run wizard
    cat > "$dir/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="Silence" output-device="Silence" sample-rate="48000" buffer-size="256" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
    cat > "$dir/instant.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
</instant>
XML

    # Ardour lists VST3 plug-ins from its scanner's cache.
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/Brevane.vst3" >>"$host_log" 2>&1

    cat > "$work/session.lua" <<LUA
assert(AudioEngine:set_backend("None (Dummy)", "", ""))
local s = create_session("$work/session", "hostshots", 48000)
assert(s, "no session")
for _, spec in ipairs({{"LV2", "$uri", ARDOUR.PluginType.LV2}, {"VST3", "Brevane", ARDOUR.PluginType.VST3}}) do
  local t = s:new_audio_track(2, 2, nil, 1, spec[1], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
  local p = ARDOUR.LuaAPI.new_plugin(s, spec[2], spec[3], "")
  assert(not p:isnil(), "plug-in not found: " .. spec[2])
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "plug-in not added")
  print("PROCESSOR " .. spec[1] .. " P-" .. t:to_stateful():id():to_s() .. "-" .. p:to_stateful():id():to_s())
end
s:save_state("", false, false, false, false, false)
close_session()
LUA
    timeout 120 ardour7-lua "$work/session.lua" > "$work/session.out" 2>&1 || { cat "$work/session.out" >&2; exit 1; }
    cat "$work/session.out" >> "$host_log"
}

# Prints the window-state name of the plug-in on track $1 (LV2 or VST3).
ardour_window_name() {
    sed -n "s/^PROCESSOR $1 //p" "$work/session.out"
}

# Starts Ardour on a copy of the session with track $2's plug-in window open (custom-ui $3: 1
# the plug-in's own editor, 0 Ardour's generic controls) and sets ardour (its process) and
# window (the plug-in window), in the caller's variables. When no window comes, saves the screen
# as $1-failed.png, counts the failure, stops Ardour and returns 1.
open_in_ardour() {
    local name=$1 track=$2 custom=$3
    rm -rf "$work/run"
    cp -R "$work/session" "$work/run"
    local state="    <Window name=\"$(ardour_window_name "$track")\" visible=\"1\" x-off=\"40\" y-off=\"40\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"$custom\"/>"
    sed -i "s|^</Session>|  <Extra>\n    <UI>\n$state\n    </UI>\n  </Extra>\n</Session>|" "$work/run/hostshots.ardour"

    reset_prefs
    start ardour -n -a "$work/run/hostshots.ardour"
    ardour=$last
    if window=$(wait_window "^$track: Brevane" 90); then
        sleep "$settle"
        return 0
    fi
    import -window root "$out/$name-failed.png"
    echo "$name: no plug-in window from Ardour; the screen is in $out/$name-failed.png" | tee -a "$log"
    failures=$((failures + 1))
    stop "$ardour"
    return 1
}

# Opens the session in Ardour at interface scale $2 % with one plug-in window open (track $3,
# custom-ui $4) and saves the screenshots as $1.
ardour_shot() {
    local name=$1 scale=$2 track=$3 custom=$4
    cat > "$HOME/.config/ardour7/ui_config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="font-scale" value="$((scale * 1024))"/>
  </UI>
</Ardour>
XML
    local ardour window
    if open_in_ardour "$name" "$track" "$custom"; then
        shoot "$name" "$window"
        stop "$ardour"
    fi
}

# Opens track $2's plug-in window with Ardour's generic controls, clicks its preset selector
# (PRESET_FROM_RIGHT, PRESET_Y) and saves the screen with the open menu as $1.
ardour_preset_menu_shot() {
    local name=$1 track=$2 ardour window
    if open_in_ardour "$name" "$track" 0; then
        xdotool windowactivate --sync "$window" 2>/dev/null || true
        local width
        width=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: \([0-9]*\)x.*/\1/p')
        xdotool mousemove --window "$window" "$((width - ${PRESET_FROM_RIGHT:-206}))" "${PRESET_Y:-18}" click 1
        sleep 1
        xdotool mousemove 10 10   # off the selector, whose tooltip would cover the menu
        sleep 2
        import -window root "$out/$name.png"
        echo "$out/$name.png: the preset menu of window $(xdotool getwindowname "$window")" | tee -a "$log"
        stop "$ardour"
    fi
}

# --- jalv ---------------------------------------------------------------------------------

# Shows the LV2 in jalv host $1 (with options $3..., e.g. -g for jalv's generic controls) and
# saves the screenshots as $2, then, unless $2 ends in "generic", as $2-500x700 after the
# host window was set to 500x700.
jalv_shot() {
    local host=$1 name=$2 window
    shift 2
    reset_prefs
    start "$host" "$@" "$uri"
    local jalv=$last
    if window=$(wait_window "Brevane" 30); then
        sleep "$settle"
        shoot "$name" "$window"
        if [[ $name != *generic ]]; then
            xdotool windowsize "$window" 500 700
            sleep "$settle"
            shoot "$name-500x700" "$window"
        fi
    else
        import -window root "$out/$name-failed.png"
        echo "$name: no window from $host; the screen is in $out/$name-failed.png" | tee -a "$log"
        failures=$((failures + 1))
    fi
    stop "$jalv"
}

# --- run ----------------------------------------------------------------------------------

if [[ " $hosts " == *" ardour "* ]]; then
    rm -f "$out"/ardour-*.png   # no picture from an earlier run left to mislead
    ardour_setup
    start_display 2560x1600
    for scale in 100 200; do
        ardour_shot "ardour-vst3-editor-$scale" "$scale" VST3 1
        ardour_shot "ardour-lv2-editor-$scale" "$scale" LV2 1
    done
    ardour_shot "ardour-vst3-generic" 100 VST3 0
    ardour_shot "ardour-lv2-generic" 100 LV2 0
    ardour_preset_menu_shot "ardour-lv2-presets" LV2
    ardour_preset_menu_shot "ardour-vst3-presets" VST3
    stop_display
fi

if [[ " $hosts " == *" ardour-presets "* ]]; then
    ardour_setup
    start_display 1920x1080
    ardour_preset_menu_shot "ardour-lv2-presets" LV2
    ardour_preset_menu_shot "ardour-vst3-presets" VST3
    stop_display
fi

if [[ " $hosts " == *" jalv "* ]]; then
    rm -f "$out"/jalv.*.png
    start jackd -d dummy -r 48000 -p 256
    jackd=$last
    jack_wait -w -t 10 >>"$host_log" 2>&1
    start_display 1920x1080
    jalv_shot jalv.gtk3 jalv.gtk3
    jalv_shot jalv.qt5 jalv.qt5
    jalv_shot jalv.gtk3 jalv.gtk3-generic -g
    stop_display
    stop "$jackd"
fi

echo "Screenshots in $out (what was shot: $log; the hosts' output: $host_log)"
[ "$failures" -eq 0 ] || { echo "$failures window(s) did not open" >&2; exit 1; }
