#pragma once
// The connection-level requests of an unbound channel (kind 0, request id, argument): the list of
// targets with the server process's description, heartbeat, listening port, shutdown, features
// and simulation factories. One per process, made when the server starts.

#include "debug/server/DoviWireCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vuruvi {

struct ServerTargetEntry {
    std::string targetName;
    std::string instanceName;
    std::string portText;
};

// The server process as debuggers see it.
struct ServerProcessInfo {
    ServerProcessInfo();

    // Replaces an entry of the same instance name.
    void addTargetEntry(const ServerTargetEntry& entry);

    std::vector<ServerTargetEntry> targets;
    std::string processId;
    std::string hostName;
    std::string reserved = "Unknown";
    std::string startTime;
    std::string workingDirectory;
    std::string modelKind = "pelgar";
};

class DoviConnServer {
public:
    // Request ids.
    enum : uint32_t {
        GetTargets = 1,
        GetTargetRecords = 2,
        Heartbeat = 3,
        GetListeningPort = 4,
        Shutdown = 5,
        GetTargetRecordsAt = 6,
        GetFeatures = 9,
        GetFactories = 11,
    };

    // The record is not owned; DVCONNSERVER_DEBUG sets the debug level.
    explicit DoviConnServer(ServerProcessInfo* process);

    // The whole reply to one request message. A request too short for its fields is answered
    // like an unknown one: 0, the id (0 when even that is missing), 2.
    std::vector<uint8_t> handleRequest(const uint8_t* message, int32_t length);

    static DoviConnServer* processInstance();
    // Not owned; the registry keeps the instance for the life of the process.
    static void setProcessInstance(DoviConnServer* server);

    ServerProcessInfo& process() { return *process_; }

private:
    void writeProcessHeader(WireWriter& out);
    void writeTargetRecord(WireWriter& out, const ServerTargetEntry& entry, bool listeningPort);

    DoviWireCodec codec_;
    int debugLevel_ = 0;
    ServerProcessInfo* process_;
};

// An instance name cut to limit-1 characters as debuggers show it: its first 10 characters, "..."
// and its last limit-14.
std::string shortenInstanceName(const std::string& name, int32_t limit);

} // namespace vuruvi
