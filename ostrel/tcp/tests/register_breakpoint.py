#!/usr/bin/env python3
"""Sets a register breakpoint on a component instance and prints the hit.

usage: register_breakpoint.py PORT INSTANCE REGISTER [rw|r|w]"""
import json
import socket
import sys
import time

if len(sys.argv) < 4:
    sys.exit(__doc__)
port, instance, register = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rw_mode = sys.argv[4] if len(sys.argv) > 4 else "rw"

sock = socket.create_connection(("127.0.0.1", port), timeout=10)
sock.sendall(b"CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelJson\r\n\r\n")
data = b""
while b"\r\n\r\n" not in data:
    data += sock.recv(4096)
data = data.split(b"\r\n\r\n", 1)[1]
events = []  # callbacks that arrived while waiting for an answer
next_id = 1
me = 0


def send(message):
    text = json.dumps(message).encode()
    sock.sendall(b"OstrelJson:%d:" % len(text) + text + b"\n")


def receive():
    """The next message; callbacks that expect an answer get a null result."""
    global data
    while True:
        if data.startswith(b"OstrelJson:") and data.count(b":") >= 2:
            length, rest = data[len(b"OstrelJson:"):].split(b":", 1)
            if len(rest) > int(length):
                data = rest[int(length) + 1:]
                message = json.loads(rest[:int(length)])
                if "method" in message and "id" in message:
                    send({"jsonrpc": "2.0", "result": None, "id": message["id"]})
                return message
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("connection closed")
        data += chunk


def call(method, inst_id, **params):
    """One request; the upper 32 bits of its id name the caller."""
    global next_id
    next_id += 1
    request_id = (me << 32) | next_id
    send({"jsonrpc": "2.0", "method": method, "params": dict(instId=inst_id, **params), "id": request_id})
    while True:
        answer = receive()
        if "method" in answer:
            events.append(answer)
        elif answer.get("id") == request_id:
            if "error" in answer:
                sys.exit("%s: %s" % (method, answer["error"]["message"]))
            return answer["result"]


me = call("instanceRegistry_registerInstance", 0, instName="client.breakpoint")["instId"]
target = next((i["instId"] for i in call("instanceRegistry_getList", 0) if i["instName"] == instance), None)
if target is None:
    sys.exit("no instance " + instance)
if not call("instance_checkFunctionSupport", target, functions=[{"name": "breakpoint_set"}]):
    sys.exit("%s offers no breakpoints: its component reports no register accesses" % instance)
rsc_id = next((r["rscId"] for r in call("resource_getList", target) if r["name"] == register), None)
if rsc_id is None:
    sys.exit("%s has no register %s" % (instance, register))
source = call("event_getEventSource", target, name="OSTREL_BREAKPOINT_HIT")
call("eventStream_create", target, evSrcId=source["evSrcId"], ecInstId=me, ecFunc="ec_hit")
bpt_id = call("breakpoint_set", target, type="register", rscId=rsc_id, rwMode=rw_mode)
print("breakpoint %d on %s %s (%s)" % (bpt_id, instance, register, rw_mode))

while not any(e["method"] == "ec_hit" for e in events):
    events.append(receive())
hit = next(e for e in events if e["method"] == "ec_hit")["params"]["fields"]
print("hit breakpoint %d: %s %s data %s" % (hit["BPT_ID"], register, hit["ACCESS_RW"],
                                            [hex(v) for v in hit["ACCESS_DATA"]]))
# Instance 1 stops the simulation right after it sent the hit.
for _ in range(40):
    if not call("simulationTime_get", 1)["running"]:
        break
    time.sleep(0.05)
print("simulation running:", call("simulationTime_get", 1)["running"])
