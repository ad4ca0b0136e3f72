#!/usr/bin/env bash
# Runs the README's register breakpoint client against the register component's server, then
# gives it bad names.
set -u
target=$1
script=$2
log=$(mktemp)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$log"' EXIT
"$target" --run-time 30 >"$log" 2>&1 &
pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^Ostrel server started listening to port \([0-9]*\)$/\1/p' "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the target printed no port:"; cat "$log"; exit 1
fi
out=$(timeout 20 python3 "$script" "$port" component.regs DATA w) || { echo "client failed: $out"; exit 1; }
echo "$out"
echo "$out" | grep -qx "breakpoint 0 on component.regs DATA (w)" || { echo "missing: breakpoint"; exit 1; }
echo "$out" | grep -qE "^hit breakpoint 0: DATA w data \['0x[0-9a-f]+'\]$" || { echo "missing: hit"; exit 1; }
echo "$out" | grep -qx "simulation running: False" || { echo "missing: stopped"; exit 1; }
for args in "component.nope DATA" "component.regs NOPE" "framework.SimulationEngine DATA"; do
  # shellcheck disable=SC2086
  bad=$(timeout 20 python3 "$script" "$port" $args 2>&1) && { echo "accepted $args: $bad"; exit 1; }
  echo "$bad"
done
