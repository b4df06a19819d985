#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, 1024x1024, 24-bit), by default with a
# window manager as a user's desktop has one: JUCE's windows take the window-manager protocols
# it announces. Tests running side by side never share a display or race for one, as they may
# with `xvfb-run -a`.
#
#   with-virtual-display.sh [--no-window-manager] COMMAND [ARGS...]
set -euo pipefail

window_manager=1
if [ "${1:-}" = "--no-window-manager" ]; then
    window_manager=0
    shift
fi

work=$(mktemp -d)
pids=()
cleanup()
{
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Up to 30 s for each to come up: a loaded machine starts them slowly.
wait_for()
{
    for _ in $(seq 1 600); do
        if "$@"; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Display numbers from 99 up, as xvfb-run takes them (JUCE falls back to :0 where DISPLAY is
# unset, so tests without a display of their own must never find one there). Xvfb takes a
# number's lock atomically: a server that loses a race for one exits, and the next is tried.
# It writes the number to file descriptor 3 once it accepts clients.
display=""
xvfb=""
number_written() { [ "$(wc -l < "$work/display")" -ge 1 ]; }
xvfb_runs() { kill -0 "$xvfb" 2>/dev/null; }
ready_or_gone() { number_written || ! xvfb_runs; }
for number in $(seq 99 299); do
    : >"$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    wait_for ready_or_gone || true
    if xvfb_runs && number_written; then
        pids+=("$xvfb")
        display=":$number"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
done
if [ -z "$display" ]; then
    cat "$work/xvfb.log" >&2
    echo "with-virtual-display.sh: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY="$display"

server_answers() { xprop -root >/dev/null 2>&1; }
if ! wait_for server_answers; then
    cat "$work/xvfb.log" >&2
    echo "with-virtual-display.sh: Xvfb on $DISPLAY does not answer" >&2
    exit 1
fi

# The window manager is started again should it give up on a display still settling.
window_manager_runs()
{
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        return 0
    fi
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
        openbox --sm-disable >>"$work/openbox.log" 2>&1 &
        pids+=($!)
    fi
    return 1
}
if [ "$window_manager" -eq 1 ]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    if ! wait_for window_manager_runs; then
        cat "$work/xvfb.log" "$work/openbox.log" >&2
        echo "with-virtual-display.sh: the window manager did not start on $DISPLAY" >&2
        exit 1
    fi
fi

status=0
"$@" || status=$?
exit "$status"
