#!/usr/bin/env bash
# Runs a command against a private X server (Xvfb on a free display number), so
# that tests of native windows need no real screen and never touch one.
set -euo pipefail

work=$(mktemp -d)
cleanup() {
    if [ -n "${xvfb:-}" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd writes the display number once the server is ready (to a pipe, so
# the read below waits for exactly that, or for the end of a server that failed);
# -noreset keeps the server up between clients (a reset refuses connections for
# a moment, and each test opens its own).
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# The deadline only turns a hung server into a failure.
if ! read -r -t 60 number <"$work/display" || [ -z "$number" ]; then
    echo "Xvfb did not report a display:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
"$@"
