#include "framework/devud/BusDecoder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace pv {
namespace {

using u128 = unsigned __int128;
constexpr uint64_t kPageMask = ~uint64_t(0xFFF);
constexpr uint64_t kTop = ~uint64_t(0);

std::string hex(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

struct Piece {
    u128 first, end; // [first, end)
};

// What remains of piece after taking away every shadow.
std::vector<Piece> visibleParts(Piece piece, std::vector<Piece> shadows) {
    std::sort(shadows.begin(), shadows.end(), [](const Piece& a, const Piece& b) { return a.first < b.first; });
    std::vector<Piece> out;
    u128 at = piece.first;
    for (const Piece& s : shadows) {
        if (s.end <= at || s.first >= piece.end)
            continue;
        if (s.first > at)
            out.push_back({at, s.first});
        at = std::max(at, s.end);
    }
    if (at < piece.end)
        out.push_back({at, piece.end});
    return out;
}

} // namespace

BusDecoder::BusMapping::BusMapping(const std::string& name, BusDecoder* owner_, uint64_t base_, uint64_t end_,
                                   uint64_t remapBase_, uint64_t remapEnd)
    : owner(owner_), base(base_), end(end_), remapBase(remapBase_),
      size(remapEnd != 0 ? remapEnd - remapBase_ : end_ - base_) {
    setName(name);
    setParent(owner_);
    busMapChanged.bind(this, [](void* self, uint64_t a, uint64_t n) {
        auto* m = static_cast<BusMapping*>(self);
        m->owner->outputMapChanged(m, a, n);
    });
    // Snoops and upstream DVM discovery from the device reach the masters unchanged.
    owner_->devud_s.connectBehaviours(this, (1u << 9) | (1u << 10) | (1u << 11));
}

BusDecoder::BusDecoder(const std::string& instanceName) : zt::Component(instanceName, nullptr) {
    control.mapRange.bind<&BusDecoder::mapRange>(this);
    control.unmapRange.bind<&BusDecoder::unmapRange>(this);
    control.mapDefault.bind<&BusDecoder::mapDefault>(this);
    devud_s.doReadAccess.bind<&BusDecoder::doReadAccess>(this);
    devud_s.doWriteAccess.bind<&BusDecoder::doWriteAccess>(this);
    devud_s.discoverDownstreamChildDVMNodes.bind(this, [](void* self, DVM::DownstreamVisitor* visitor) {
        auto* d = static_cast<BusDecoder*>(self);
        d->mappings_.walk([&](BusMapping* m) {
            if (m->discoverDownstreamChildDVMNodes.isBound())
                m->discoverDownstreamChildDVMNodes(visitor);
        });
        if (d->defaultMapping_ && d->defaultMapping_->discoverDownstreamChildDVMNodes.isBound())
            d->defaultMapping_->discoverDownstreamChildDVMNodes(visitor);
    });
    adapter_.attach(&devud_s, getInstanceName(), this);
    publishPort("devud_m_range", control);
    publishPort("devud_s", devud_s);
}

BusDecoder::~BusDecoder() {
    while (!mappings_.empty())
        delete mappings_.popLast();
    delete defaultMapping_;
}

zt::Port* BusDecoder::mapRange(uint64_t base, uint64_t top, uint64_t remapBase, uint64_t remapTop) {
    const uint64_t t = top == kTop ? kTop - 1 : top;
    const uint64_t r = remapTop == kTop ? kTop - 1 : remapTop;
    const uint64_t end = t == 0 ? 0 : t + 1;
    const uint64_t remapEnd = r == 0 ? 0 : r + 1;
    if (remapEnd != 0 && remapEnd == remapBase) {
        errorStream << getInstanceName() << ": mapRange refused: the window [" << std::hex << remapBase << ".."
                    << remapTop << std::dec << "] holds no bytes" << std::endl;
        return nullptr;
    }
    std::string name = "devud_m_range[" + hex(base) + ".." + hex(t) + "]";
    if (remapBase != 0 || r != 0)
        name += "=>[" + hex(remapBase) + ".." + hex(r) + "]";
    auto* mapping = new BusMapping(name, this, base, end, remapBase, remapEnd);
    mappings_.append(mapping);
    tellUpstream(mapping->base, mapping->end - mapping->base);
    return mapping;
}

zt::Port* BusDecoder::mapDefault() {
    auto* mapping = new BusMapping("devud_m_range[default]", this, 0, kTop, 0, 0);
    delete defaultMapping_;
    defaultMapping_ = mapping;
    tellUpstream(0, kTop);
    return mapping;
}

void BusDecoder::unmapRange(zt::Port* port) {
    BusMapping* found = nullptr;
    if (port && port == defaultMapping_) {
        found = defaultMapping_;
        defaultMapping_ = nullptr;
    } else {
        for (size_t i = 0; i < mappings_.size(); ++i)
            if (mappings_.at(i) && mappings_.at(i) == port)
                found = mappings_.at(i);
        if (!found)
            return;
        mappings_.remove(found);
    }
    tellUpstream(found->base, found->end - found->base);
    delete found;
}

void BusDecoder::tellUpstream(uint64_t base, uint64_t size) {
    if (devud_s.busMapChanged.isBound())
        devud_s.busMapChanged(base, size);
}

BusDecoder::BusMapping* BusDecoder::findMapping(uint64_t address) const {
    for (size_t i = mappings_.size(); i-- > 0;) {
        const BusMapping* m = mappings_.at(i);
        if (m && m->base <= address && address < m->end)
            return const_cast<BusMapping*>(m);
    }
    return defaultMapping_;
}

Tx_Result BusDecoder::doReadAccess(DownstreamRequest<AccessRead>* request) {
    if (node_.claimDiscovery()) {
        discoverOutputs();
        return Tx_Result::OK;
    }
    return route(request, readAborter_);
}

Tx_Result BusDecoder::doWriteAccess(DownstreamRequest<AccessWrite>* request) { return route(request, writeAborter_); }

template <class A>
Tx_Result BusDecoder::route(DownstreamRequest<A>* request, typename Channel<A>::Handler& aborter) {
    const TransactionAttributes& attributes = request->channel->attributes();
    if (attributes.has(TransactionAttributes::kNonAddressRouted)) {
        if (attributes.extensionKind() == ExtNone)
            fatalStream << getInstanceName()
                        << ": received a request that is marked as not being routed based on the address\n"
                        << "field of the transaction.  However, this component routes based on address.\n"
                        << "Typically this indicates a topological error where the bus has been connect to somewhere\n"
                        << "it shouldn't have." << std::endl;
        return request->terminate(&aborter);
    }
    const uint64_t a = request->address;
    const uint64_t page = a & kPageMask;
    BusMapping* m = findMapping(a);
    if (!m) {
        request->channel->narrow({{page, page + 0xFFF}, page});
        return request->terminate(&aborter);
    }
    const uint64_t t = ((page - m->base) % m->size) + m->remapBase;
    request->address += t - page;
    request->channel->narrow({{page, page + 0xFFF}, t});
    if constexpr (A::isRead)
        return m->doReadAccess(request);
    else
        return m->doWriteAccess(request);
}

void BusDecoder::outputMapChanged(BusMapping* m, uint64_t address, uint64_t size) {
    if (devud_s.busMapChanged.isUnbound() || size == 0 || m->size == 0)
        return;
    const u128 windowFirst = m->remapBase, windowEnd = u128(m->remapBase) + m->size;
    const u128 first = std::max<u128>(address, windowFirst);
    const u128 last = std::min<u128>(u128(address) + size, windowEnd);
    if (first >= last)
        return;
    const u128 s = first - windowFirst, e = last - windowFirst;
    const bool whole = s == 0 && e == m->size;

    // Every affected input range, in increasing address order.
    std::vector<Piece> affected;
    for (u128 copy = m->base; copy < m->end; copy += m->size) {
        const u128 lo = copy + s, hi = std::min<u128>(copy + e, m->end);
        if (lo < hi)
            affected.push_back({lo, hi});
    }
    if (affected.empty())
        return;

    // Mappings tried before m hide it where they overlap.
    std::vector<Piece> shadows;
    bool after = m == defaultMapping_;
    mappings_.walk([&](BusMapping* other) {
        if (after)
            shadows.push_back({other->base, std::max<u128>(other->base, other->end)});
        if (other == m)
            after = true;
    });

    const auto send = [&](const Piece& p) { tellUpstream(static_cast<uint64_t>(p.first), static_cast<uint64_t>(p.end - p.first)); };
    if (whole) {
        for (const Piece& p : visibleParts({affected.front().first, affected.back().end}, shadows))
            send(p);
        return;
    }
    for (const Piece& range : affected)
        for (const Piece& p : visibleParts(range, shadows))
            send(p);
}

void BusDecoder::discoverOutputs() {
    uint32_t count = 0;
    mappings_.walk([&](BusMapping* m) {
        ++count;
        if (BusEdge* edge = node_.discover(*m, getInstanceName())) {
            edge->rangeBase = m->base;
            edge->rangeEnd = m->end;
            edge->remapBase = m->remapBase;
        }
    });
    node_.ports = count;
    node_.setName(getInstanceName(), false);
}

zt::ComponentBase* BusDecoderFactory::instantiate(const std::string& instanceName, zt::SimulationContext*,
                                                  const zt::Params&) {
    return new BusDecoder(instanceName);
}

BusDecoderFactory* createBusDecoderFactory() { return new BusDecoderFactory(); }


} // namespace pv
