#pragma once
// The engine's side of a checkpoint directory: the stream interface that maps a target's
// stream names to files, and the engine's own checkpoint object, which keeps the scheduler's
// timing settings.

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/CheckpointInterface.h"
#include "framework/component/SchedulerInterface.h"
#include "vuruvi/CAInterfaceRegistry.h"

namespace viz {

// Stream name -> file directory + "/" + prefix + "-" + name. One per target and operation.
class VIZStreamInterface : public cp::StreamInterface {
public:
    VIZStreamInterface(const std::string& directory, const std::string& prefix);
    ~VIZStreamInterface() override;
    VIZStreamInterface(const VIZStreamInterface&) = delete;
    VIZStreamInterface& operator=(const VIZStreamInterface&) = delete;

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;

    // Names are plain: lower-case letters, digits, "." and "_", not empty and without "..",
    // since they become part of a path. Other names give -1 and touch no file. A file that
    // cannot be opened still gets a handle; its first transfer fails.
    int32_t open(const char* name, int32_t mode) override;
    // Handles are never reused; closing an unknown one does nothing.
    void close(int32_t handle) override;
    int32_t read(int32_t handle, void* buffer, uint32_t size) override;
    int32_t write(int32_t handle, const void* data, uint32_t size) override;

    static bool isPlainStreamName(const char* name);

private:
    std::fstream* openFile(int32_t handle, uint32_t size);

    std::string directory_;
    std::string prefix_;
    vuruvi::CAInterfaceRegistry registry_;
    std::map<int32_t, std::unique_ptr<std::fstream>> files_;
    int32_t nextHandle_ = 0;
};

// What the engine's checkpoint reads of the engine: its scheduler, null until the engine has
// made it.
class EngineSchedulerAccess {
public:
    virtual zt::v1_scheduler::SchedulerInterfaceForComponents* getSchedulerInterface() = 0;

protected:
    ~EngineSchedulerAccess() = default;
};

// Saves and restores the global quantum and the minimum synchronisation latency in the JSON
// stream "root". Simulated time is saved for reference only and never restored.
class VIZSimulationEngineCP : public cp::BaseCheckpoint {
public:
    // The owner is the engine's Dovi simulation object; neither is owned.
    VIZSimulationEngineCP(vuruvi::CAInterface* owner, EngineSchedulerAccess* engine);

    void serialize(cp::StreamInterface* streams, bool restoring) override;
    std::string getTargetName() override;

private:
    EngineSchedulerAccess* engine_;
};

}  // namespace viz
