#!/usr/bin/env bash
# Runs the README's Python client against a live tovo-host with the Ostrel server started.
set -u
host=$1
script=$2
log=$(mktemp)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$log"' EXIT
OSTREL_START_SERVER=1 OSTREL_PRINT_PORT_NUMBER=1 "$host" --run-time 30 >"$log" 2>&1 &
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
out=$(timeout 40 python3 "$script" "$port") || { echo "client failed: $out"; exit 1; }
echo "$out"
echo "$out" | grep -q "^OstrelRpc/1.0 200 OK$" && echo "$out" | grep -q " client.demo$" &&
  echo "$out" | grep -q "^1 framework.SimulationEngine$"
