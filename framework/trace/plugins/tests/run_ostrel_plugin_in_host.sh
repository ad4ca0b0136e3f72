#!/usr/bin/env bash
# An Ostrel plug-in named in QZ_TRACE_PLUGINS, with a list parameter and one set with -C, is made
# once in a real run of tovo-host, which ends with status 0.
set -u
host=$1
plugin=$2
out=$(QZ_TRACE_PLUGINS="|label=hello|demo=$plugin" timeout 60 "$host" --run-time 1 -C demo.count=5 2>&1)
status=$?
echo "$out"
[ "$status" -eq 0 ] || { echo "tovo-host ended with status $status"; exit 1; }
made=$(echo "$out" | grep -c '^plugin_instantiate plugtest.factory demo: enable=String(true) count=NumberU64(0x5) label=String(hello) ')
[ "$made" -eq 1 ] || { echo "expected one instantiation of demo, saw $made"; exit 1; }
! echo "$out" | grep -q "^Warning: parameter error"
