#!/usr/bin/env python3
"""Lists the component instances, writes and reads the test memory, reads the parameters of the
memory and of the divider, asks instance 0 for the simulation time and follows the time event
through instance 0 while it stops and runs the simulation."""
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
# Event callbacks that arrived while waiting for answers.
events = []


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
        if answer.get("method", "").startswith("ec_"):
            events.append(answer)
            continue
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
# The divider's mul and div are set at instantiation only and not offered through its debug view.
divider_parameters = [r for r in call("resource_getList", divider) if "parameterInfo" in r]
print("divider parameters", len(divider_parameters))
for resource in divider_parameters:
    value = call("resource_read", divider, rscIds=[resource["rscId"]])
    shown = value.get("strings", value["data"])
    print("divider parameter", resource["name"], shown[0] if shown else None)

# Simulation time is a global function: instance 0 forwards it to the engine.
time = call("simulationTime_get", 0)
print("time", "tickHz" in time and time["tickHz"] > 0)


def next_event(function):
    """The next callback of `function`, waiting for it when none came yet."""
    while True:
        for event in events:
            if event["method"] == function:
                events.remove(event)
                return event["params"]
        events.append(receive())


# Follow the time event through instance 0: it forwards the stream to the engine's source.
source = call("event_getEventSource", 0, name="OSTREL_SIMULATION_TIME_EVENT")
stream = call("eventStream_create", 0, evSrcId=source["evSrcId"], ecInstId=me, ecFunc="ec_time")
call("simulationTime_stop", 0)
fields = next_event("ec_time")["fields"]
print("time event running", fields["RUNNING"], "reason", fields.get("REASON"))
call("simulationTime_run", 0)
fields = next_event("ec_time")["fields"]
print("time event running", fields["RUNNING"], "reason", fields.get("REASON"))
call("eventStream_destroy", 0, esId=stream)
