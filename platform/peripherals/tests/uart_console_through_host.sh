#!/usr/bin/env bash
# Types console commands and an end-of-transmission into UART0 of the real platform while
# tovo-host runs it; the commands' output, the output file and the end of the run are checked.
set -u
host=$1
client=$2
dir=$(mktemp -d)
log=$dir/host.log
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
OSTREL_START_SERVER=1 OSTREL_PRINT_PORT_NUMBER=1 "$host" -C disable_visualisation=true \
  -C board.dx140_uart0.uart_enable=1 -C board.dx140_uart0.shutdown_on_eot=1 \
  -C board.dx140_uart0.out_file="$dir/out.txt" --run-time 30 >"$log" 2>&1 &
pid=$!
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/^Ostrel server started listening to port \([0-9]*\)$/\1/p' "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "tovo-host printed no port:"; cat "$log"; exit 1; }
timeout 40 python3 "$client" "$port" 'print:hello uart\x14' 'listinsts:=*.board.dx140_uart0\x14' 'bye\x04' ||
  { echo "client failed"; cat "$log"; exit 1; }
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "tovo-host exited $status"; cat "$log"; exit 1; }
for line in "Info: Tovo4_RD_Halvard: hello uart" "Info: Tovo4_RD_Halvard: (1 instances)"; do
  grep -qxF "$line" "$log" || { echo "missing: $line"; cat "$log"; exit 1; }
done
grep -q "DX140_Uart  *component\.Tovo4_RD_Halvard\.board\.dx140_uart0$" "$log" ||
  { echo "missing the UART in the instance list"; cat "$log"; exit 1; }
grep -q "stopped: the simulation ended" "$log" || { echo "the run did not end"; cat "$log"; exit 1; }
expected=$(printf 'print:hello uart\024listinsts:=*.board.dx140_uart0\024bye\004')
[ "$(cat "$dir/out.txt")" = "$expected" ] || { echo "output file: $(od -c "$dir/out.txt")"; exit 1; }
echo "ok"
