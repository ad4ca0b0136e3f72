#!/bin/sh
# Runs a test binary on a private Xvfb display; exits 77 (skipped) when Xvfb is not installed.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not installed: skipped"; exit 77; }
exec xvfb-run -a -s "-screen 0 640x480x24" "$@"
