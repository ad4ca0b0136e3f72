#include "framework/trace/plugins/PrefetchPlugins.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "framework/trace/plugins/BuiltInPlugins.h"

namespace zt {

namespace {

constexpr uint64_t kPageMask = ~uint64_t(0xFFF);

enum DataParameter : uint32_t {
    kCluster = 0,
    kSubcluster = 1,
    kCores = 2,
    kHistoryLength = 9973,
    kLfbEntries = 9974,
    kPfCount = 9975,
    kHistoryThreshold = 9976,
    kMbsExpire = 9977,
    kPrefetchAllLevels = 9978,
    kTrackerCount = 9979,
    kInitialNumber = 9980,
};

struct AlignedIsa {
    uint64_t mask;  // the address bits kept
    uint32_t size;
};

AlignedIsa alignment(uint32_t isa) {
    switch (isa) {
    case 0:
    case 4:
        return {~uint64_t(3), 4};
    case 1:
    case 3:
    case 5:
        return {~uint64_t(1), 2};
    case 2:
        return {~uint64_t(0), 1};
    default:
        return {~uint64_t(0xFFFFFFFF), 0};
    }
}

int64_t valueOr(const PrefetchParameters& parameters, uint32_t id, int64_t fallback) {
    auto found = parameters.find(id);
    return found == parameters.end() ? fallback : found->second.intValue;
}

bool samePage(uint64_t a, uint64_t b) { return ((a ^ b) & kPageMask) == 0; }

}  // namespace

uint64_t InstPrefetchHandler::prefetchRun(uint64_t address) {
    services_->prefetch(address, argument_);
    const uint64_t last = address + uint64_t(step_) * count_;
    for (uint64_t r = address + step_; step_ && r <= last && r > address; r += step_)
        if (!services_->isPresent(r, argument_)) services_->prefetch(r, argument_);
    return address + uint64_t(count_ + 1) * step_;
}

void InstPrefetchHandler::fetch(uint64_t address, uint32_t isa, uint64_t target, uint32_t targetIsa, bool taken,
                                bool, uint32_t) {
    const uint64_t a = address & alignment(isa).mask;
    const uint64_t t = target & alignment(targetIsa).mask;
    // A zero step or a walk past the top of the address space would never end.
    if ((lastAddress_ || nextAddress_) && step_) {
        for (uint64_t g = nextAddress_; g <= a;) {
            if (!services_->isPresent(g, argument_)) g = prefetchRun(g);
            const uint64_t next = g + step_;
            if (next <= g) break;
            g = next;
        }
    }
    lastAddress_ = a;
    lastIsa_ = isa;
    nextAddress_ = t;
    nextIsa_ = targetIsa;
    if (!taken) nextAddress_ = a + alignment(isa).size;
    if (!services_->isPresent(nextAddress_, argument_)) prefetchRun(nextAddress_);
}

InstPrefetchHandlerInterface* InstPrefetchPlugin::createHandler(InstPrefetchServices* services, uint32_t count,
                                                                uint32_t argument, uint32_t step) {
    return services ? new (std::nothrow) InstPrefetchHandler(services, count, argument, step) : nullptr;
}

ExampleDataPrefetcher::ExampleDataPrefetcher(DataPrefetchServices* services, const std::string& name,
                                             const PrefetchParameters& parameters)
    : services_(services),
      levels_(services->getNumberOfLevels()),
      name_(name),
      historyLength_(uint32_t(valueOr(parameters, kHistoryLength, 12))),
      historyThreshold_(uint32_t(valueOr(parameters, kHistoryThreshold, 3))),
      lfbEntries_(uint32_t(valueOr(parameters, kLfbEntries, 8))),
      pfCount_(uint32_t(valueOr(parameters, kPfCount, 4))),
      trackerCount_(uint32_t(valueOr(parameters, kTrackerCount, 64))),
      initialNumber_(uint32_t(valueOr(parameters, kInitialNumber, 4))),
      mbsExpire_(uint32_t(valueOr(parameters, kMbsExpire, 256))),
      allLevels_(valueOr(parameters, kPrefetchAllLevels, 0) != 0),
      historyMask_((uint64_t(1) << std::min<uint32_t>(historyLength_, 63)) - 1) {
    reset();  // an access before the model's first reset finds sized tables
}

void ExampleDataPrefetcher::release() {
    std::printf("%s: %llu prefetches issued\n", name_.c_str(), static_cast<unsigned long long>(issued_));
    std::printf("%s: %llu hits detected on recent prefetches\n", name_.c_str(), static_cast<unsigned long long>(hits_));
    std::fflush(stdout);
}

void ExampleDataPrefetcher::reset() {
    accessStreams_.resize(std::max<uint32_t>(lfbEntries_, 1));
    for (AccessStream& e : accessStreams_) e.valid = e.strideSeen = false;
    streams_.resize(std::max<uint32_t>(pfCount_, 1));
    for (PrefetchStream& s : streams_) s.active = false;
    nextStream_ = 0;
    trackerRing_.assign(std::max<uint32_t>(trackerCount_, 1), TrackerSlot{});
    trackerPosition_ = 0;
    tracker_.clear();
}

void ExampleDataPrefetcher::access(uint64_t, uint64_t, uint64_t address, uint64_t user) {
    ++now_;
    const bool hit = services_->probe(address, user, DataPrefetchServices::kDefaultLevel);
    if (hit) {
        auto tracked = tracker_.find(address);
        if (tracked != tracker_.end()) {
            ++streams_[tracked->second.stream].remaining;
            ++hits_;
        }
    }
    history_ = ((history_ << 1) & historyMask_) | (hit ? 0 : 1);
    if (std::bitset<64>(history_).count() <= historyThreshold_) {
        const uint32_t count = uint32_t(streams_.size());
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = (nextStream_ + k) % count;
            PrefetchStream& s = streams_[i];
            if (!s.active) continue;
            issue(s.next, s.user, i);
            --s.remaining;
            s.next += int64_t(s.stride);
            s.lastIssue = now_;
            if (!samePage(s.next, s.start) || s.remaining == 0) s.active = false;
            break;
        }
        nextStream_ = (nextStream_ + 1) % count;
    }
    if (!hit) train(address & ~uint64_t(63), user);
}

void ExampleDataPrefetcher::train(uint64_t line, uint64_t user) {
    for (AccessStream& e : accessStreams_)
        if (e.valid && e.strideSeen && now_ - e.lastUse > mbsExpire_) e.valid = e.strideSeen = false;
    bool matched = false;
    for (AccessStream& e : accessStreams_) {
        if (!e.valid || !samePage(e.address, line)) continue;
        matched = true;
        const int64_t d = int64_t(line - e.address);
        if (d == 0 || d < -192 || d > 192) continue;
        e.lastUse = now_;
        e.address = line;
        if (!e.strideSeen) {
            e.strideSeen = true;
            e.stride = int32_t(d);
        } else if (e.stride == d) {
            e.confirmed = true;
            startStream(line, int32_t(d), e.user);
        } else {
            e.strideSeen = false;
        }
    }
    if (matched) return;
    std::vector<uint32_t> candidates;
    for (uint32_t i = 0; i < accessStreams_.size(); ++i)
        if (!accessStreams_[i].valid) candidates.push_back(i);
    uint32_t chosen;
    if (!candidates.empty()) {
        chosen = candidates[uint32_t(std::rand()) % candidates.size()];
    } else {
        int64_t oldest = -1;
        for (uint32_t i = 0; i < accessStreams_.size(); ++i)
            if (!accessStreams_[i].strideSeen &&
                (oldest < 0 || accessStreams_[i].lastUse < accessStreams_[uint32_t(oldest)].lastUse))
                oldest = i;
        chosen = oldest >= 0 ? uint32_t(oldest) : uint32_t(std::rand()) % uint32_t(accessStreams_.size());
    }
    AccessStream& e = accessStreams_[chosen];
    e.valid = true;
    e.strideSeen = e.confirmed = false;
    e.address = line;
    e.user = user;
    e.stride = 37;  // no difference of line addresses equals it
    e.lastUse = now_;
}

void ExampleDataPrefetcher::startStream(uint64_t line, int32_t stride, uint64_t user) {
    std::vector<uint32_t> inactive;
    for (uint32_t i = 0; i < streams_.size(); ++i)
        if (!streams_[i].active) inactive.push_back(i);
    uint32_t chosen = 0;
    if (!inactive.empty()) {
        chosen = inactive[uint32_t(std::rand()) % inactive.size()];
    } else {
        for (uint32_t i = 1; i < streams_.size(); ++i)
            if (streams_[i].lastIssue < streams_[chosen].lastIssue) chosen = i;
    }
    PrefetchStream& s = streams_[chosen];
    s.active = true;
    s.stride = stride;
    s.start = line;
    s.user = user;
    s.next = line + int64_t(stride);
    s.lastIssue = now_;
    s.remaining = initialNumber_;
}

void ExampleDataPrefetcher::issue(uint64_t address, uint64_t user, uint32_t stream) {
    ++issued_;
    if (!tracker_.count(address)) {
        TrackerSlot& slot = trackerRing_[trackerPosition_];
        if (slot.used) tracker_.erase(slot.address);
        slot = {true, address};
        tracker_[address] = {stream, now_};
        trackerPosition_ = (trackerPosition_ + 1) % uint32_t(trackerRing_.size());
    }
    if (allLevels_) {
        for (uint32_t level = 0; level < levels_; ++level) services_->prefetch(address, user, level);
    } else {
        services_->prefetch(address, user, DataPrefetchServices::kDefaultLevel);
    }
}

bool DataPrefetchPlugin::isBoundTo(uint32_t cluster, uint32_t subcluster, uint32_t core) {
    const uint64_t cores = uint64_t(valueOr(parameters_, kCores, 65535));
    return uint64_t(valueOr(parameters_, kCluster, 0)) == cluster &&
           uint64_t(valueOr(parameters_, kSubcluster, 0)) == subcluster && core < 64 && ((cores >> core) & 1);
}

DataPrefetchHandlerInterface* DataPrefetchPlugin::createHandler(DataPrefetchServices* services) {
    return services ? new (std::nothrow) ExampleDataPrefetcher(services, name_, parameters_) : nullptr;
}

const std::vector<vuruvi::DoviParameterInfo_t>& dataPrefetchParameters() {
    using vuruvi::DOVI_PARAM_BOOL;
    using vuruvi::DOVI_PARAM_INT;
    static const std::vector<vuruvi::DoviParameterInfo_t> table{
        {kHistoryLength, "history_length", DOVI_PARAM_INT, "Length of history to maintain", 0, 1, 63, 12, ""},
        {kHistoryThreshold, "history_threshold", DOVI_PARAM_INT, "Number of historic misses before issuing pf", 0, 1,
         63, 3, ""},
        {kLfbEntries, "lfb_entries", DOVI_PARAM_INT, "Number of access streams to track", 0, 1, 1024, 8, ""},
        {kPfCount, "pf_count", DOVI_PARAM_INT, "Number of prefetch streams available", 0, 1, 1024, 4, ""},
        {kTrackerCount, "pf_tracker_count", DOVI_PARAM_INT, "Number of prefetches tracked for utility measurement", 0,
         1, 1024, 100, ""},
        {kInitialNumber, "pf_initial_number", DOVI_PARAM_INT, "Initial number of prefetches to issue for new stream",
         0, 1, 1024, 4, ""},
        {kMbsExpire, "mbs_expire", DOVI_PARAM_INT, "Lifetime for unused potential stride detection", 0, 1, 1024, 256,
         ""},
        {kPrefetchAllLevels, "prefetch_all_levels", DOVI_PARAM_BOOL, "Prefetch to all cache levels", 0, 0, 1, 0, ""},
        {kCluster, "cluster", DOVI_PARAM_INT, "Cluster number to bind to", 0, 0, 7, 0, ""},
        {kSubcluster, "subcluster", DOVI_PARAM_INT, "Subcluster number to bind to", 0, 0, 7, 0, ""},
        {kCores, "cores", DOVI_PARAM_INT, "Bitmap of cores to bind to", 0, 0, 65535, 65535, ""},
    };
    return table;
}

Zub::v1::PluginFactory& instPrefetchPluginFactory() {
    static GenericPluginFactory<InstPrefetchFactoryPlugin> factory({});
    return factory;
}

Zub::v1::PluginFactory& dataPrefetchPluginFactory() {
    static GenericPluginFactory<DataPrefetchFactoryPlugin> factory(dataPrefetchParameters());
    return factory;
}

vuruvi::CAInterface* instPrefetchEntry() { return &instPrefetchPluginFactory(); }
vuruvi::CAInterface* dataPrefetchEntry() { return &dataPrefetchPluginFactory(); }

}  // namespace zt

InstPrefetchPluginInterface* InstPrefetchFactoryPlugin::create() { return new (std::nothrow) zt::InstPrefetchPlugin; }

DataPrefetchFactoryPlugin::DataPrefetchFactoryPlugin(const std::string& name, uint32_t count,
                                                     const vuruvi::DoviParameterValue_t* values)
    : zt::FactoryPlugin<DataPrefetchPluginInterface>(name) {
    for (uint32_t i = 0; values && i < count; ++i) {
        vuruvi::DoviParameterValue_t value = values[i];
        for (const vuruvi::DoviParameterInfo_t& info : zt::dataPrefetchParameters())
            if (info.id == value.parameterID)
                value.intValue = std::clamp(value.intValue, info.minValue, info.maxValue);
        parameters_[value.parameterID] = value;
    }
}

DataPrefetchPluginInterface* DataPrefetchFactoryPlugin::create() {
    return new (std::nothrow) zt::DataPrefetchPlugin(name, parameters_);
}
