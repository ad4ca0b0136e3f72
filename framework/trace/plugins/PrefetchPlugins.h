#pragma once
// The example prefetch plug-ins "InstPrefetch" and "DataPrefetch": factory plug-ins that hand a
// processor model objects deciding which cache lines to prefetch. The instruction handler
// prefetches a fixed window ahead of the fetch stream; the data handler is a small stride
// prefetcher with streams, a budget per stream, usefulness tracking and throttling by misses.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/trace/plugins/FactoryPlugin.h"
#include "framework/trace/plugins/PrefetchPluginInterfaces.h"

namespace zt {

using PrefetchParameters = std::map<uint32_t, vuruvi::DoviParameterValue_t>;

class InstPrefetchHandler : public virtual InstPrefetchHandlerInterface {
public:
    InstPrefetchHandler(InstPrefetchServices* services, uint32_t count, uint32_t argument, uint32_t step)
        : services_(services), count_(count), argument_(argument), step_(step) {}
    void release() override { delete this; }
    void fetch(uint64_t address, uint32_t isa, uint64_t target, uint32_t targetIsa, bool taken, bool,
               uint32_t) override;

private:
    uint64_t prefetchRun(uint64_t address);

    InstPrefetchServices* services_;
    uint32_t count_;
    uint32_t argument_;
    uint32_t step_;
    uint64_t lastAddress_ = 0;
    uint64_t nextAddress_ = 0;
    uint32_t lastIsa_ = 0;
    uint32_t nextIsa_ = 0;
};

class InstPrefetchPlugin : public virtual InstPrefetchPluginInterface {
public:
    InstPrefetchHandlerInterface* createHandler(InstPrefetchServices* services, uint32_t count, uint32_t argument,
                                                uint32_t step) override;
};

class DataPrefetchHandler : public virtual DataPrefetchHandlerInterface {
public:
    void release() override { delete this; }
    void reset() override {}
    void access(uint64_t, uint64_t, uint64_t, uint64_t) override {}
};

class ExampleDataPrefetcher : public DataPrefetchHandler {
public:
    ExampleDataPrefetcher(DataPrefetchServices* services, const std::string& name,
                          const PrefetchParameters& parameters);
    ~ExampleDataPrefetcher() override = default;
    // Prints the statistics; the handler stays usable and its owner deletes it.
    void release() override;
    void reset() override;
    void access(uint64_t, uint64_t, uint64_t address, uint64_t user) override;

    uint64_t issued() const { return issued_; }
    uint64_t hits() const { return hits_; }

private:
    struct AccessStream {
        uint64_t address = 0;
        int32_t stride = 0;
        bool valid = false, strideSeen = false, confirmed = false;
        uint64_t lastUse = 0;
        uint64_t user = 0;
    };
    struct PrefetchStream {
        bool active = false;
        uint64_t start = 0;
        uint32_t remaining = 0;
        uint64_t next = 0;
        int32_t stride = 0;
        uint64_t lastIssue = 0;
        uint64_t user = 0;
    };
    struct TrackerSlot {
        bool used = false;
        uint64_t address = 0;
    };
    struct Tracked {
        uint32_t stream;
        uint64_t time;
    };

    void train(uint64_t line, uint64_t user);
    void startStream(uint64_t line, int32_t stride, uint64_t user);
    void issue(uint64_t address, uint64_t user, uint32_t stream);

    DataPrefetchServices* services_;
    uint32_t levels_;
    std::string name_;
    uint32_t historyLength_, historyThreshold_, lfbEntries_, pfCount_, trackerCount_, initialNumber_, mbsExpire_;
    bool allLevels_;
    uint64_t now_ = 0;
    uint64_t history_ = 0, historyMask_;
    std::vector<AccessStream> accessStreams_;
    std::vector<PrefetchStream> streams_;
    uint32_t nextStream_ = 0;
    std::vector<TrackerSlot> trackerRing_;
    uint32_t trackerPosition_ = 0;
    std::map<uint64_t, Tracked> tracker_;
    uint64_t issued_ = 0, hits_ = 0;
};

class DataPrefetchPlugin : public DataPrefetchPluginInterface {
public:
    DataPrefetchPlugin(std::string name, PrefetchParameters parameters)
        : name_(std::move(name)), parameters_(std::move(parameters)) {}
    bool isBoundTo(uint32_t cluster, uint32_t subcluster, uint32_t core) override;
    DataPrefetchHandlerInterface* createHandler(DataPrefetchServices* services) override;

private:
    std::string name_;
    PrefetchParameters parameters_;
};

}  // namespace zt

class InstPrefetchFactoryPlugin : public zt::FactoryPlugin<InstPrefetchPluginInterface> {
public:
    static constexpr const char* kType = "InstPrefetch";
    InstPrefetchFactoryPlugin(const std::string& name, uint32_t, const vuruvi::DoviParameterValue_t*)
        : zt::FactoryPlugin<InstPrefetchPluginInterface>(name) {}
    InstPrefetchPluginInterface* create() override;
};

class DataPrefetchFactoryPlugin : public zt::FactoryPlugin<DataPrefetchPluginInterface> {
public:
    static constexpr const char* kType = "DataPrefetch";
    // Values outside a parameter's range are clamped to it.
    DataPrefetchFactoryPlugin(const std::string& name, uint32_t count, const vuruvi::DoviParameterValue_t* values);
    DataPrefetchPluginInterface* create() override;
    const zt::PrefetchParameters& parameters() const { return parameters_; }

private:
    zt::PrefetchParameters parameters_;
};

namespace zt {
const std::vector<vuruvi::DoviParameterInfo_t>& dataPrefetchParameters();
Zub::v1::PluginFactory& instPrefetchPluginFactory();
Zub::v1::PluginFactory& dataPrefetchPluginFactory();
}  // namespace zt
