#!/usr/bin/env python3
"""Registers "client.demo" with the Ostrel TCP server and lists the instances."""
import json
import socket
import sys

port = int(sys.argv[1]) if len(sys.argv) > 1 else 7100
# A platform still being built answers once it is ready: allow for a slow start.
sock = socket.create_connection(("127.0.0.1", port), timeout=30)
sock.sendall(b"CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelJson\r\n\r\n")
data = b""
while b"\r\n\r\n" not in data:
    data += sock.recv(4096)
answer, data = data.split(b"\r\n\r\n", 1)
print(answer.decode().splitlines()[0])


def send(message):
    text = json.dumps(message).encode()
    sock.sendall(b"OstrelJson:%d:" % len(text) + text + b"\n")


def receive():
    global data
    while True:
        if data.startswith(b"OstrelJson:") and data.count(b":") >= 2:
            length, rest = data[len(b"OstrelJson:"):].split(b":", 1)
            if len(rest) > int(length):
                data = rest[int(length) + 1:]
                return json.loads(rest[:int(length)])
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("connection closed")
        data += chunk


send({"jsonrpc": "2.0", "method": "instanceRegistry_registerInstance",
      "params": {"instId": 0, "instName": "client.demo"}, "id": 1})
inst_id = receive()["result"]["instId"]
print("registered as instance", inst_id)
# The upper 32 bits of a request id name the caller: answers are routed to it.
send({"jsonrpc": "2.0", "method": "instanceRegistry_getList", "params": {"instId": 0}, "id": (inst_id << 32) | 2})
for info in receive()["result"]:
    print(info["instId"], info["instName"])
