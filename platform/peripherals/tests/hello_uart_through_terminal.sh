#!/usr/bin/env bash
# The example script runs on the real platform's board bus and prints through UART0; a client
# of UART0's terminal (raw mode: the client answers no negotiation) receives the text.
set -u
host=$1
script=$2
dir=$(mktemp -d)
log=$dir/host.log
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
"$host" -C disable_visualisation=true -C board.terminal_0.start_telnet=0 -C board.terminal_0.start_port=0 -C board.terminal_0.mode=raw \
  --script board.devud_s="$script" --run-time 60 >"$log" 2>&1 &
pid=$!
port=
for _ in $(seq 1 300); do
  port=$(sed -n 's/^terminal_0: Listening for serial connection on port \([0-9]*\).*/\1/p' "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "tovo-host printed no port for terminal_0:"; cat "$log"; exit 1; }
timeout 30 python3 - "$port" <<'PY' || { echo "client failed"; cat "$log"; exit 1; }
import socket, sys
sock = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=25)
data = b""
while b"board!\r\n" not in data:
    chunk = sock.recv(4096)
    if not chunk:
        sys.exit("closed after %r" % data)
    data += chunk
assert b"\r\nHello from the Tovo4_RD_Halvard board!\r\n" in data, data
print("received")
PY
if grep -q "rror" "$log"; then echo "errors in the run:"; cat "$log"; exit 1; fi
echo "ok"
