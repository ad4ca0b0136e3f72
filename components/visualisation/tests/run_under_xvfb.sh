#!/bin/sh
# Runs a test binary on a private Xvfb display; exits 77 (skipped) when Xvfb is not installed.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not installed: skipped"; exit 77; }
# SDL's X11 driver loads D-Bus and X libraries that keep allocations to the end and are unloaded
# before the leak check; our own drawing code is leak-checked by the dummy-driver tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec xvfb-run -a -s "-screen 0 640x480x24" "$@"
