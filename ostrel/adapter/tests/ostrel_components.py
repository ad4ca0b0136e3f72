#!/usr/bin/env python3
"""Lists the component instances, writes and reads the test memory, reads the parameters of the
memory and the divider's description, and asks instance 0 for the simulation time."""
import json
import socket
import sys

port = int(sys.argv[1]) if len(sys.argv) > 1 else 7100
sock = socket.create_connection(("127.0.0.1", port), timeout=5)
sock.sendall(b"CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelJson\r\n\r\n")
data = b""
while b"\r\n\r\n" not in data:
    data += sock.recv(4096)
data = data.split(b"\r\n\r\n", 1)[1]
next_id = 1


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


def call(method, inst_id, **params):
    """One request; the upper 32 bits of its id name the caller."""
    global next_id
    next_id += 1
    message = {"jsonrpc": "2.0", "method": method, "params": dict(instId=inst_id, **params),
               "id": (me << 32) | next_id}
    text = json.dumps(message).encode()
    sock.sendall(b"OstrelJson:%d:" % len(text) + text + b"\n")
    while True:
        answer = receive()
        if answer.get("id") == message["id"]:
            if "error" in answer:
                raise RuntimeError("%s: %s" % (method, answer["error"]))
            return answer["result"]


me = 0
me = call("instanceRegistry_registerInstance", 0, instName="client.components")["instId"]
instances = {info["instName"]: info["instId"] for info in call("instanceRegistry_getList", 0, prefix="component")}
for name in sorted(instances):
    print("instance", name)

memory = next(i for n, i in instances.items() if n.endswith(".memory"))
space = call("memory_getMemorySpaces", memory)[0]
print("space", space["name"], hex(space.get("maxAddr", 0)))
call("memory_write", memory, spaceId=space["spaceId"], address=0x40, byteWidth=4, count=2, data=[0x1122334455667788])
read = call("memory_read", memory, spaceId=space["spaceId"], address=0x40, byteWidth=4, count=2)
print("memory", hex(read["data"][0]))

for resource in call("resource_getList", memory, group="Parameters"):
    value = call("resource_read", memory, rscIds=[resource["rscId"]])
    shown = value.get("strings", value["data"])
    print("parameter", resource["name"], shown[0] if shown else None)

divider = next(i for n, i in instances.items() if n.endswith(".clockdivider"))
properties = call("instance_getProperties", divider)
print("divider", properties["componentName"], properties["version"])

# Simulation time is a global function: instance 0 forwards it to the engine.
time = call("simulationTime_get", 0)
print("time", "tickHz" in time and time["tickHz"] > 0)
