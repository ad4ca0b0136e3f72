#!/usr/bin/env bash
# Runs the component client against a live tovo-host with the Ostrel server started; arguments
# after the script's go to the host (the test-only library with its memory).
set -u
host=$1
script=$2
shift 2
log=$(mktemp)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$log"' EXIT
OSTREL_START_SERVER=1 OSTREL_PRINT_PORT_NUMBER=1 "$host" "$@" --run-time 30 >"$log" 2>&1 &
pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^Ostrel server started listening to port \([0-9]*\)$/\1/p' "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "tovo-host printed no port:"; cat "$log"; exit 1
fi
out=$(timeout 20 python3 "$script" "$port") || { echo "client failed: $out"; exit 1; }
echo "$out"
for line in "instance component.Tovo4_RD_Halvard.memory" "instance component.Tovo4_RD_Halvard.clockdivider" \
            "memory 0x1122334455667788" "parameter fill 0" "divider ClockDivider 4.0.0" "divider parameters 0" "time True" \
            "time event running False reason 1" "time event running True reason None"; do
  echo "$out" | grep -qx "$line" || { echo "missing: $line"; exit 1; }
done
