#include "framework/devud/ExclusiveMonitor.h"

#include "framework/component/JSONValue.h"
#include "framework/devud/FarAtomic.h"
#include "framework/devud/ReentrantList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sstream>

namespace pv {
namespace ExclusiveMonitor {

namespace {

uint8_t securityOf(const TransactionAttributes& a) {
    return uint8_t(a.has(TransactionAttributes::kNonSecure) + 2 * a.has(TransactionAttributes::kNSE));
}

bool isFarAtomic(const TransactionAttributes& a) { return a.extensionKind() == ExtFarAtomic; }

int32_t log2OfSize(uint32_t bytes) {
    switch (bytes) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return -1;
    }
}

uint16_t widthBytes(int32_t log2) { return log2 < 0 ? 0 : uint16_t(uint64_t(1) << (log2 & 31)); }

void withdrawDmi(TransactionPayload& p) {
    p.dmi_write_pointer = nullptr;
    p.dmi_read_pointer = nullptr;
    p.dmi_range = kEmptyRange;
    p.dmi_requested = 0;
    p.notify_writes = 0;
}

template <class A>
uint64_t monitorAddress(const DownstreamRequest<A>& r) {
    const Channel<A>& c = *r.channel;
    return r.address - c.downstreamRange().first + c.upstreamRange().first + c.observerOffset();
}

} // namespace

void Configuration::setLog2GranuleSize(uint32_t log2) {
    log2_granule_size = log2;
    granule_mask = log2 >= 64 ? 0 : ~((uint64_t(1) << log2) - 1);
}

std::string Configuration::enforceRanges() {
    std::ostringstream message;
    if (number_of_monitors < 1 || number_of_monitors > kMaxMonitors) {
        const uint32_t fixed = number_of_monitors < 1 ? 1 : kMaxMonitors;
        message << "number_of_monitors " << number_of_monitors << " is outside 1.." << kMaxMonitors << "; using "
                << fixed << ". ";
        number_of_monitors = fixed;
    }
    if (log2_granule_size > kMaxLog2Granule) {
        message << "log2_granule_size " << log2_granule_size << " is above " << kMaxLog2Granule << "; using "
                << kMaxLog2Granule << ". ";
        setLog2GranuleSize(kMaxLog2Granule);
    }
    return message.str();
}

// The channels one (master, security) pair may store through, and the handlers placed on them.
class Impl::Snooper : public Channel<AccessWrite>::Observer {
public:
    Snooper(Impl* model, uint32_t masterId, uint8_t security)
        : exclRead(this), exclWrite(this), nonExcl(this), model(model), master(masterId), security(security) {}
    ~Snooper() override {
        for (auto& [key, list] : channels)
            list.walk([this](Channel<AccessWrite>* c) { c->removeObserver(this); });
    }

    void channelRevoked(Channel<AccessWrite>* channel) override { removeChannel(channel->downstreamRange().first, channel); }
    void channelNarrowed(Channel<AccessWrite>* channel, const Channel<AccessWrite>::Ranges& previous) override {
        if (previous.downstream.first == channel->downstreamRange().first &&
            previous.downstream.last == channel->downstreamRange().last)
            return;
        removeChannel(previous.downstream.first, channel);
        channel->removeObserver(this);
        registerChannel(channel);
    }

    void registerChannel(Channel<AccessWrite>* channel) {
        channels[channel->downstreamRange().first].append(channel);
        channel->addObserver(this);
    }
    void invalidate(uint64_t channelKey, AddressRange64 range) {
        auto it = channels.find(channelKey);
        if (it != channels.end())
            it->second.walk([range](Channel<AccessWrite>* c) { c->invalidateRange(range); });
    }

    struct ExclRead : EndPointObserver<AccessRead> {
        explicit ExclRead(Snooper* s) : s(s) {}
        Tx_Result handle(DownstreamRequest<AccessRead>& r) override { return s->model->exclusiveLoad(*s, r); }
        bool needsObserverOffset() override { return true; }
        Snooper* s;
    };
    struct ExclWrite : EndPointObserver<AccessWrite> {
        explicit ExclWrite(Snooper* s) : s(s) {}
        Tx_Result handle(DownstreamRequest<AccessWrite>& r) override { return s->model->exclusiveStoreAccess(*s, r); }
        bool needsObserverOffset() override { return true; }
        Snooper* s;
    };
    struct NonExcl : EndPointObserver<AccessWrite> {
        explicit NonExcl(Snooper* s) : s(s) {}
        Tx_Result handle(DownstreamRequest<AccessWrite>& r) override { return s->model->ordinaryStoreAccess(*s, r); }
        void endPointSet(Channel<AccessWrite>* c) override { s->registerChannel(c); }
        bool needsObserverOffset() override { return true; }
        Snooper* s;
    };

    ExclRead exclRead;
    ExclWrite exclWrite;
    NonExcl nonExcl;
    Impl* model;
    uint32_t master;
    uint8_t security;

private:
    void removeChannel(uint64_t key, Channel<AccessWrite>* channel) {
        auto it = channels.find(key);
        if (it != channels.end())
            it->second.remove(channel);
    }
    std::unordered_map<uint64_t, ReentrantList<Channel<AccessWrite>, 2>> channels;
};

Impl::Impl(ExternalInterface* external) : external(external) {}
Impl::~Impl() = default;

std::unique_ptr<Impl> Impl::create(const Configuration& configIn, ExternalInterface* external) {
    std::unique_ptr<Impl> impl(new (std::nothrow) Impl(external));
    if (!impl)
        return nullptr;
    impl->config = configIn;
    impl->config.enforceRanges();
    try {
        impl->createMonitors();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return impl;
}

void Impl::createMonitors() {
    const bool enabled[8] = {config.clear_on_stex_success, config.clear_on_stex_address_mismatch, true,
                             config.clear_on_store_from_same_master, true, true, true, true};
    std::copy(enabled, enabled + 8, clearEnabled);
    monitors.assign(config.number_of_monitors, MonitorEntry{});
    next_evict_id = 0;
    usedCount_ = 0;
}

uint16_t Impl::granuleBytes() const {
    return config.log2_granule_size >= 64 ? 0 : uint16_t(uint64_t(1) << config.log2_granule_size);
}

void Impl::traceMonitorChange(uint32_t masterId, bool isOpen, uint64_t address, bool nonSecure, int32_t width,
                              Trigger trigger) {
    if (trace)
        trace->globalMonitor(masterId, isOpen, address, nonSecure, granuleBytes(), widthBytes(width), trigger);
}

void Impl::traceTransaction(TransactionType type, uint32_t masterId, uint8_t security, uint64_t address,
                            const TransactionPayload& payload, Tx_Result result) {
    if (!trace)
        return;
    uint64_t data = 0;
    const uint32_t bytes = widthBytes(payload.width_log2);
    if (payload.data && bytes >= 1 && bytes <= 8)
        std::memcpy(&data, payload.data, bytes);
    uint8_t response = 3;
    if (result == Tx_Result::OK)
        response = type == STORE ? 0 : 1;
    else if (result == Tx_Result::EXABORT)
        response = 0;
    else if (result == Tx_Result::SLVERR)
        response = 2;
    trace->monitorTransaction(type, masterId, security & 1, address, widthBytes(payload.width_log2), data, response);
}

void Impl::hookTransaction(RemapRequest& request) {
    const TransactionAttributes& live = request.liveAttributes ? *request.liveAttributes : request.attributes;
    const uint32_t a = live.attributes;
    if (config.monitor_access_level == 1) {
        if (((a & 0xC) && (a & 0x1)) || ((a & 0xC0) && (a & 0x10)))
            return;
    } else if (config.monitor_access_level == 2) {
        if (a & 0xCC)
            return;
    }
    if (live.has(TransactionAttributes::kDebug) && !isFarAtomic(live))
        return;
    if (int32_t(live.domain()) > config.shareability_domain)
        return;
    request.keepPageAddress = false;
    request.pageAddressOptional = false;
    Snooper* snooper = nullptr;
    if (live.has(TransactionAttributes::kExclusive) || isFarAtomic(live)) {
        if (request.liveAttributes)
            request.liveAttributes->attributes &= ~TransactionAttributes::kExclusive;
        snooper = getSnooper(live.master_id, securityOf(live));
        if (request.isRead)
            request.setEndPointObserver<AccessRead>(&snooper->exclRead);
        else if (!isFarAtomic(live))
            request.setEndPointObserver<AccessWrite>(&snooper->exclWrite);
    } else if (!request.isRead) {
        snooper = getSnooper(live.master_id, securityOf(live));
        request.setEndPointObserver<AccessWrite>(&snooper->nonExcl);
    }
}

Impl::Snooper* Impl::getSnooper(uint32_t masterId, uint8_t security) {
    const uint64_t key = uint64_t(masterId) | (uint64_t(security) << 32);
    std::unique_ptr<Snooper>& s = snoopers[key];
    if (!s)
        s = std::make_unique<Snooper>(this, masterId, security);
    return s.get();
}

bool Impl::matches(const MonitorEntry& e, uint8_t security, uint64_t address, bool checkWidth, bool checkSecure,
                   int32_t width) const {
    return !e.is_open && e.address == address && (!checkSecure || e.security == security) &&
           (!checkWidth || e.accessWidthLog2 == width);
}

MonitorEntry& Impl::findMonitorForLoad(uint32_t masterId) {
    for (uint32_t i = 0; i < usedCount_; ++i)
        if (isExclusiveFor(monitors[i], masterId))
            return monitors[i];
    for (uint32_t i = 0; i < config.number_of_monitors; ++i)
        if (monitors[i].is_open)
            return monitors[i];
    MonitorEntry& victim = monitors[next_evict_id];
    next_evict_id = (next_evict_id + 1) % config.number_of_monitors;
    clearMonitor(victim, Evicted);
    return victim;
}

void Impl::clearOnFarAtomic(uint32_t masterId, uint64_t address, uint8_t security, int32_t width) {
    const uint64_t g = address & config.granule_mask;
    for (uint32_t i = 0; i < usedCount_; ++i) {
        MonitorEntry& e = monitors[i];
        if (e.is_open || (!config.clear_on_atomic_from_same_master && e.master_id == masterId))
            continue;
        if (matches(e, security, g, config.match_access_width, config.match_secure_state, width))
            clearMonitor(e, FarAtomic);
    }
}

void Impl::armMonitorQuietly(MonitorEntry& e, uint32_t masterId, uint8_t security, uint64_t g, int32_t width) {
    e.security = security;
    e.master_id = masterId;
    e.page = g & ~uint64_t(0xFFF);
    e.is_open = false;
    e.address = g;
    e.accessWidthLog2 = width;
    traceMonitorChange(masterId, false, g, security & 1, width, ExclusiveLoad);
}

void Impl::armMonitor(MonitorEntry& e, uint32_t masterId, uint8_t security, uint64_t g, int32_t width,
                      uint64_t rangeStart, uint64_t channelKey) {
    armMonitorQuietly(e, masterId, security, g, width);
    usedCount_ = std::max(usedCount_, slotOf(e) + 1);
    AddressRange64 range = kEmptyRange;
    if (config.log2_granule_size < 64) {
        const uint64_t last = rangeStart + ((uint64_t(1) << config.log2_granule_size) - 1);
        if (last >= rangeStart)
            range = {rangeStart, last};
    }
    for (auto& [key, s] : snoopers) {
        if ((s->security == security || !config.match_secure_state) &&
            (s->master != masterId || config.clear_on_store_from_same_master))
            s->invalidate(channelKey, range);
    }
}

void Impl::openMonitor(MonitorEntry& e, Trigger trigger) {
    e.is_open = true;
    traceMonitorChange(e.master_id, true, e.address, e.security & 1, e.accessWidthLog2, trigger);
}

void Impl::clearMonitor(MonitorEntry& e, Trigger trigger) {
    if (trigger > FarAtomic || !clearEnabled[trigger])
        return;
    if (external)
        external->monitorCleared(e.master_id, e.address, config.log2_granule_size, e.security & 1, (e.security >> 1) & 1);
    openMonitor(e, trigger);
    if (slotOf(e) + 1 == usedCount_) {
        --usedCount_;
        while (usedCount_ > 0 && monitors[usedCount_ - 1].is_open)
            --usedCount_;
    }
}

void Impl::resetMonitors() {
    for (uint32_t i = 0; i < usedCount_; ++i)
        if (!monitors[i].is_open)
            clearMonitor(monitors[i], Reset);
}

bool Impl::exclusiveStore(uint32_t masterId, uint64_t address, uint8_t security, int32_t width) {
    const uint64_t g = address & config.granule_mask;
    bool success = false;
    for (uint32_t i = 0; i < usedCount_; ++i) {
        MonitorEntry& e = monitors[i];
        if (!isExclusiveFor(e, masterId))
            continue;
        if (matches(e, security, g, config.match_access_width, config.match_secure_state, width)) {
            success = true;
            clearMonitor(e, ExclusiveStoreSuccess);
        } else {
            clearMonitor(e, ExclusiveStoreFail);
        }
    }
    if (success) {
        for (uint32_t i = 0; i < usedCount_; ++i) {
            MonitorEntry& e = monitors[i];
            if (e.master_id != masterId &&
                matches(e, security, g, config.match_access_width, config.match_secure_state, width))
                clearMonitor(e, ExclusiveStoreSuccessOther);
        }
    }
    return success;
}

bool Impl::ordinaryStore(uint32_t masterId, uint64_t address, uint8_t security, int32_t width) {
    const uint64_t g = address & config.granule_mask;
    const uint64_t page = address & ~uint64_t(0xFFF);
    const bool checkWidth = config.match_access_width && config.apply_access_width_criteria_to_non_excl_stores;
    bool pageHit = false;
    for (uint32_t i = 0; i < usedCount_; ++i) {
        MonitorEntry& e = monitors[i];
        if (e.is_open || e.page != page || (config.match_secure_state && e.security != security))
            continue;
        pageHit = true;
        if (e.address == g && (!checkWidth || e.accessWidthLog2 == width))
            clearMonitor(e, e.master_id == masterId ? StoreSame : StoreOther);
    }
    return pageHit;
}

Tx_Result Impl::exclusiveLoad(Snooper& s, DownstreamRequest<AccessRead>& r) {
    TransactionPayload& p = *r.payload;
    const bool farAtomic = p.extensionKindOfPayload() == ExtFarAtomic;
    if (p.beat_count == 0 && !farAtomic)
        return Tx_Result::WONT_PREFETCH;
    const uint64_t address = monitorAddress(r);
    if (farAtomic) {
        const FarAtomicRequest* atomic = p.extension->farAtomicRequest();
        clearOnFarAtomic(s.master, address, s.security, atomic ? log2OfSize(atomic->size) : -1);
    } else {
        armMonitor(findMonitorForLoad(s.master), s.master, s.security, address & config.granule_mask, p.width_log2,
                   r.address, r.channel->downstreamRange().first);
    }
    withdrawDmi(p);
    const Tx_Result result = r.passOn();
    traceTransaction(LDREX, s.master, s.security, address, p, result);
    return result;
}

Tx_Result Impl::exclusiveStoreAccess(Snooper& s, DownstreamRequest<AccessWrite>& r) {
    TransactionPayload& p = *r.payload;
    const uint64_t address = monitorAddress(r);
    Tx_Result result = Tx_Result::EXABORT;
    if (usedCount_ != 0 && exclusiveStore(s.master, address, s.security, p.width_log2)) {
        withdrawDmi(p);
        result = r.passOn();
    }
    traceTransaction(STREX, s.master, s.security, address, p, result);
    return result;
}

Tx_Result Impl::ordinaryStoreAccess(Snooper& s, DownstreamRequest<AccessWrite>& r) {
    if (usedCount_ == 0)
        return r.passOn();
    TransactionPayload& p = *r.payload;
    const uint64_t address = monitorAddress(r);
    const bool pageHit = ordinaryStore(s.master, address, s.security, p.width_log2);
    if (pageHit)
        withdrawDmi(p);
    const Tx_Result result = r.passOn();
    if (pageHit)
        traceTransaction(STORE, s.master, s.security, address, p, result);
    return result;
}

void Impl::serialize(const char* name, cp::SerializationInterface* ser) {
    ser->start_object(name);
    const uint32_t n = config.number_of_monitors;
    uint32_t evict = next_evict_id;
    ser->field("next_evict_id", &evict);
    // The cursor indexes the table on the next eviction: one from a file must fit this model.
    if (!ser->isSaving()) {
        if (evict >= std::max<uint32_t>(n, 1)) {
            std::ostringstream text;
            text << "Exclusive monitor checkpoint: next_evict_id " << evict << " does not fit the " << n
                 << " configured monitors";
            throw zt::JSONValue::SerializationException(text.str());
        }
        next_evict_id = evict;
    }
    uint64_t m = n;
    ser->start_array("monitors", &m);
    const bool saving = ser->isSaving();
    if (!saving && m != n) {
        std::ostringstream text;
        text << "Warning: Monitor configured for " << n << " monitors, but " << m
             << " found in checkpoint. Restoring first " << std::min<uint64_t>(n, m) << " monitors.";
        ser->message(text.str().c_str());
    }
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(n, m));
    for (uint32_t i = 0; i < count; ++i) {
        MonitorEntry& e = monitors[i];
        bool isOpen = e.is_open, ns = e.security & 1, nse = (e.security >> 1) & 1;
        uint32_t master = e.master_id;
        uint64_t address = e.address;
        int32_t width = widthBytes(e.accessWidthLog2);
        ser->start_object(nullptr);
        ser->field("is_open", &isOpen);
        ser->field("master_id", &master);
        ser->field("non_secure", &ns);
        ser->field("nse", &nse);
        ser->field("address", &address);
        ser->field("access_width", &width);
        ser->end_object(nullptr);
        if (saving)
            continue;
        if (!isOpen) {
            armMonitor(e, master, uint8_t(ns + 2 * nse), address, log2OfSize(uint32_t(width)), address, 0);
        } else if (!e.is_open) {
            // A slot saved as Open must not keep a reservation from before the restore.
            openMonitor(e, Reset);
        }
    }
    if (!saving) {
        while (usedCount_ > 0 && monitors[usedCount_ - 1].is_open)
            --usedCount_;
    }
    ser->end_array("monitors");
    ser->end_object(name);
}

uint64_t Impl::getAddress(uint32_t i) const { return i < monitors.size() ? monitors[i].address : 0; }
bool Impl::isNonSecure(uint32_t i) const { return i < monitors.size() && (monitors[i].security & 1); }
bool Impl::isNse(uint32_t i) const { return i < monitors.size() && (monitors[i].security & 2); }
bool Impl::isExclusive(uint32_t i) const { return i < monitors.size() && !monitors[i].is_open; }
uint32_t Impl::getMasterId(uint32_t i) const { return i < monitors.size() ? monitors[i].master_id : 0; }

} // namespace ExclusiveMonitor
} // namespace pv
