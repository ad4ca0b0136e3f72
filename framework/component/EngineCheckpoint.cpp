#include "framework/component/EngineCheckpoint.h"

#include <cstring>
#include <exception>
#include <iostream>

namespace viz {

VIZStreamInterface::VIZStreamInterface(const std::string& directory, const std::string& prefix)
    : directory_(directory), prefix_(prefix), registry_("VIZStreamInterface") {
    registry_.RegisterInterface(cp::StreamInterface::IFNAME(), cp::StreamInterface::IFREVISION(), this);
}

VIZStreamInterface::~VIZStreamInterface() = default;

vuruvi::CAInterface* VIZStreamInterface::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                         vuruvi::if_rev_t* actualRev) {
    return registry_.ObtainInterface(ifName, minRev, actualRev);
}

bool VIZStreamInterface::isPlainStreamName(const char* name) {
    if (!name || !*name || std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_')) return false;
    }
    return true;
}

int32_t VIZStreamInterface::open(const char* name, int32_t mode) {
    if (!isPlainStreamName(name)) return -1;
    std::ios::openmode how;
    switch (mode) {
    case kRead: how = std::ios::in; break;
    case kWrite: how = std::ios::out | std::ios::trunc; break;
    case kAppend: how = std::ios::out | std::ios::app; break;
    default: return -1;
    }
    try {
        auto file = std::make_unique<std::fstream>();
        file->open(directory_ + "/" + prefix_ + "-" + name, how | std::ios::binary);
        files_.emplace(nextHandle_, std::move(file));
        return nextHandle_++;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return -1;
    }
}

void VIZStreamInterface::close(int32_t handle) {
    auto it = files_.find(handle);
    if (it == files_.end()) return;
    try {
        it->second->close();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    files_.erase(it);
}

std::fstream* VIZStreamInterface::openFile(int32_t handle, uint32_t size) {
    auto it = files_.find(handle);
    if (it == files_.end() || !it->second->is_open() || size >= kTransferLimit) return nullptr;
    return it->second.get();
}

int32_t VIZStreamInterface::read(int32_t handle, void* buffer, uint32_t size) {
    std::fstream* file = openFile(handle, size);
    if (!file) return -1;
    try {
        file->read(static_cast<char*>(buffer), size);
        if (file->bad()) return -1;
        const auto got = file->gcount();
        // The end of the file sets failbit too; later reads simply find nothing.
        file->clear();
        return static_cast<int32_t>(got);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return -1;
    }
}

int32_t VIZStreamInterface::write(int32_t handle, const void* data, uint32_t size) {
    std::fstream* file = openFile(handle, size);
    if (!file) return -1;
    try {
        const std::streamoff before = file->tellp();
        file->write(static_cast<const char*>(data), size);
        const std::streamoff after = file->tellp();
        // A failed write leaves no position: nothing counts as written.
        if (before < 0 || after <= before) {
            file->clear();
            return 0;
        }
        return static_cast<int32_t>(after - before);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return -1;
    }
}

VIZSimulationEngineCP::VIZSimulationEngineCP(vuruvi::CAInterface* owner, EngineSchedulerAccess* engine)
    : BaseCheckpoint(owner), engine_(engine) {}

std::string VIZSimulationEngineCP::getTargetName() { return "viz::SimulationEngine"; }

void VIZSimulationEngineCP::serialize(cp::StreamInterface*, bool restoring) {
    cp::SerializationInterface* root = openStream("root");
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler = engine_ ? engine_->getSchedulerInterface() : nullptr;
    if (!scheduler) throw zt::JSONValue::SerializationException("The simulation engine has no scheduler");
    uint64_t count = 0;
    root->start_array("viz::Scheduler", &count);
    root->start_object(nullptr);
    if (!restoring) {
        uint64_t quantum = scheduler->getGlobalQuantumTicks();
        uint64_t latency = scheduler->getMinSyncLatencyTicks();
        uint64_t now = scheduler->getCurrentTicks();
        root->field("global_quantum", &quantum);
        root->field("min_sync_latency", &latency);
        root->field("current_simulated_time", &now);
    } else {
        uint64_t value = 0;
        root->field("global_quantum", &value);
        scheduler->setGlobalQuantumTicks(value);
        root->field("min_sync_latency", &value);
        scheduler->setMinSyncLatencyTicks(value);
    }
    root->end_object(nullptr);
    root->end_array("viz::Scheduler");
}

}  // namespace viz
