#!/usr/bin/env python3
"""Types text into UART0 of the board as software would, one UARTDR write per character, through
the Ostrel server of a running tovo-host: arguments are texts with backslash escapes."""
import json
import socket
import sys

port = int(sys.argv[1])
sock = socket.create_connection(("127.0.0.1", port), timeout=30)  # the platform answers once built
sock.sendall(b"CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelJson\r\n\r\n")
data = b""
while b"\r\n\r\n" not in data:
    data += sock.recv(4096)
data = data.split(b"\r\n\r\n", 1)[1]
next_id = 1
me = 0


def send(message):
    text = json.dumps(message).encode()
    sock.sendall(b"OstrelJson:%d:" % len(text) + text + b"\n")


def receive():
    """The next message for this client; requests to it (a console command asking every
    instance) are answered as not served."""
    global data
    while True:
        if data.startswith(b"OstrelJson:") and data.count(b":") >= 2:
            length, rest = data[len(b"OstrelJson:"):].split(b":", 1)
            if len(rest) > int(length):
                data = rest[int(length) + 1:]
                message = json.loads(rest[:int(length)])
                method = message.get("method", "")
                if method and "id" in message and not method.startswith("ec_"):
                    send({"jsonrpc": "2.0", "id": message["id"],
                          "error": {"code": 0xE127, "message": "not served"}})
                    continue
                return message
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("connection closed")
        data += chunk


def call(method, inst_id, **params):
    global next_id
    next_id += 1
    message = {"jsonrpc": "2.0", "method": method, "params": dict(instId=inst_id, **params),
               "id": (me << 32) | next_id}
    send(message)
    while True:
        answer = receive()
        if answer.get("id") == message["id"]:
            if "error" in answer:
                raise RuntimeError("%s: %s" % (method, answer["error"]))
            return answer["result"]


me = call("instanceRegistry_registerInstance", 0, instName="client.uart_console")["instId"]
instances = {info["instName"]: info["instId"] for info in call("instanceRegistry_getList", 0, prefix="component")}
uart = next(i for n, i in instances.items() if n.endswith(".board.dx140_uart0"))
data_register = next(r["rscId"] for r in call("resource_getList", uart) if r["name"] == "UARTDR")
for text in sys.argv[2:]:
    for ch in text.encode().decode("unicode_escape"):
        try:
            call("resource_write", uart, rscIds=[data_register], data=[ord(ch)])
        except SystemExit:
            break  # the last character ended the run
print("typed")
