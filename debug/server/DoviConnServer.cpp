#include "debug/server/DoviConnServer.h"

#include "debug/server/ConnServer.h"
#include "debug/server/DVRegistry.h"
#include "framework/component/EnvironmentVariables.h"
#include "vuruvi/Dovi.h"
#include "vuruvi/DoviBroker.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace vuruvi {

namespace {

DoviConnServer* g_processInstance = nullptr;

const char* debugName(uint32_t id) {
    switch (id) {
    case DoviConnServer::Heartbeat:
        return "DV_CONN_HEARTBEAT";
    case DoviConnServer::Shutdown:
        return "DV_CONN_SHUTDOWN";
    case DoviConnServer::GetFeatures:
        return "DV_CONN_GET_FEATURES";
    case DoviConnServer::GetFactories:
        return "DV_CONN_GET_FACTORIES";
    case DoviConnServer::GetTargets:
    case DoviConnServer::GetTargetRecords:
    case DoviConnServer::GetListeningPort:
    case DoviConnServer::GetTargetRecordsAt:
        return "DV_CONN_GET_TARGETS";
    default:
        return nullptr;
    }
}

uint32_t wordAt(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A record's text field, even one a careless target left without its NUL.
std::string fieldText(const char (&field)[1024]) { return std::string(field, strnlen(field, sizeof field)); }

uint32_t decimal(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

} // namespace

ServerProcessInfo::ServerProcessInfo() : processId(std::to_string(getpid())) {
    char host[100] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        hostName = host;
    // The calendar text of asctime: "Wed Jan  2 02:03:55 1980", without its line end.
    char when[32] = {};
    const time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    if (asctime_r(&local, when))
        startTime.assign(when, strnlen(when, 24));
    char directory[257] = {};
    if (getcwd(directory, sizeof directory))
        workingDirectory = directory;
}

void ServerProcessInfo::addTargetEntry(const ServerTargetEntry& entry) {
    for (auto it = targets.begin(); it != targets.end(); ++it)
        if (it->instanceName == entry.instanceName) {
            targets.erase(it);
            break;
        }
    targets.push_back(entry);
}

std::string shortenInstanceName(const std::string& name, int32_t limit) {
    if (limit < 15 || name.size() <= static_cast<size_t>(limit - 1))
        return name;
    return name.substr(0, 10) + "..." + name.substr(name.size() - static_cast<size_t>(limit - 14));
}

DoviConnServer* DoviConnServer::processInstance() { return g_processInstance; }
void DoviConnServer::setProcessInstance(DoviConnServer* server) { g_processInstance = server; }

DoviConnServer::DoviConnServer(ServerProcessInfo* process) : process_(process) {
    std::string level;
    if (QZEnvironmentVariables::try_get_env("DVCONNSERVER_DEBUG", level)) {
        debugLevel_ = static_cast<int>(std::strtol(level.c_str(), nullptr, 10));
        std::printf("DoviConnServer: enable debug messages (vlevel=%d).\n", debugLevel_);
    }
}

void DoviConnServer::writeProcessHeader(WireWriter& out) {
    out.u32(decimal(process_->processId));
    DoviWireCodec::writeCString(out, process_->hostName.c_str());
    DoviWireCodec::writeCString(out, process_->workingDirectory.c_str());
    DoviWireCodec::writeCString(out, process_->reserved.c_str());
    DoviWireCodec::writeCString(out, process_->startTime.c_str());
    DoviWireCodec::writeCString(out, process_->modelKind.c_str());
    out.u32(static_cast<uint32_t>(process_->targets.size()));
}

void DoviConnServer::writeTargetRecord(WireWriter& out, const ServerTargetEntry& entry, bool listeningPort) {
    out.u32(listeningPort ? static_cast<uint32_t>(ConnServer::getInstance()->getListenPort()) : decimal(entry.portText));
    auto info = std::make_unique<DoviTargetInfo_t>();
    if (DoviHostInterface* host = getDefaultDVRegistry()->getHostInterface())
        host->getTargetInfo(entry, info.get());
    const int32_t limit = codec_.nameLimit();
    codec_.writeName(out, fieldText(info->targetName).c_str());
    codec_.writeName(out, shortenInstanceName(fieldText(info->instanceName), limit).c_str());
    DoviWireCodec::writeText(out, fieldText(info->version).c_str(), 1024);
    DoviWireCodec::writeText(out, fieldText(info->description).c_str(), 1024);
    codec_.writeName(out, fieldText(info->componentType).c_str());
    out.u32(info->numberOfParameters);
    out.u8(info->executesSoftware ? 1 : 0);
    out.u32(info->isHardwareModel);
    codec_.writeName(out, fieldText(info->systemName).c_str());
    DoviWireCodec::writeCountedString(out, fieldText(info->systemDescription).c_str());
}

std::vector<uint8_t> DoviConnServer::handleRequest(const uint8_t* message, int32_t length) {
    WireWriter out;
    out.u32(0);
    const uint32_t id = length >= 8 ? wordAt(message + 4) : 0;
    if (debugLevel_) {
        if (const char* name = debugName(id))
            std::printf("DVConnServer::handleRequest: %s\n", name);
        else
            std::printf("DoviConnServer::handleRequest: invalid request id '%d'\n", id);
    }
    const bool complete = length >= 8 && (id != GetTargetRecordsAt || length >= 12);
    DVRegistry* registry = getDefaultDVRegistry();
    switch (complete ? id : 0) {
    case GetTargets:
        out.u32(id);
        writeProcessHeader(out);
        for (const ServerTargetEntry& entry : process_->targets) {
            DoviWireCodec::writeCString(out, entry.instanceName.c_str());
            DoviWireCodec::writeCString(out, entry.targetName.c_str());
            out.u32(decimal(entry.portText));
        }
        out.u32(0);
        break;
    case GetTargetRecords:
        out.u32(id);
        writeProcessHeader(out);
        for (const ServerTargetEntry& entry : process_->targets)
            writeTargetRecord(out, entry, false);
        out.u32(0);
        break;
    case Heartbeat:
        out.u32(id);
        out.u32(0);
        break;
    case GetListeningPort:
        out.u32(id);
        writeProcessHeader(out);
        out.u32(static_cast<uint32_t>(listeningPort()));
        out.u32(0);
        break;
    case GetTargetRecordsAt: {
        const bool wide = wordAt(message + 8) == 0;
        out.u32(wide ? 8 : 6);
        if (wide)
            codec_.setPeerVersion(DoviWireCodec::kVersion7_0);
        writeProcessHeader(out);
        for (const ServerTargetEntry& entry : process_->targets)
            writeTargetRecord(out, entry, true);
        codec_.setPeerVersion(DoviWireCodec::kVersion2_0);
        out.u32(0);
        break;
    }
    case Shutdown:
        out.u32(id);
        out.u32(0);
        if (DoviHostInterface* host = registry->getHostInterface())
            host->shutdownRequested(false);
        break;
    case GetFeatures:
        out.u32(id);
        DoviWireCodec::writeCountedString(out, registry->getBroker() ? "SUPPORTS_DOVI20_FACTORY" : "");
        break;
    case GetFactories:
        out.u32(id);
        if (DoviBroker* broker = registry->getBroker()) {
            constexpr uint32_t kBatch = 100;
            DoviSimulationFactory* factories[kBatch] = {};
            // Bounded: a broker that keeps answering full batches cannot keep the thread for ever.
            for (uint32_t start = 0; start < 100 * kBatch;) {
                uint32_t count = 0;
                if (broker->GetSimulationFactories(start, kBatch, factories, &count) != DOVI_STATUS_OK)
                    break;
                if (count > kBatch)
                    count = kBatch;
                for (uint32_t i = 0; i < count; ++i) {
                    out.u64(reinterpret_cast<uintptr_t>(factories[i]));
                    DoviWireCodec::writeCountedString(out, factories[i] ? factories[i]->GetName() : "");
                    DoviWireCodec::writeCountedString(out, factories[i] ? factories[i]->GetDescription() : "");
                }
                start += count;
                if (count != kBatch)
                    break;
            }
        }
        out.u64(0);
        break;
    default:
        out.u32(id);
        out.u32(2);
        break;
    }
    return out.take();
}

} // namespace vuruvi
