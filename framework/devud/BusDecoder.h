#pragma once
// Routes accesses by address to output ports that each serve a range, optionally through a
// window that repeats over the range; unmapped pages end in SLVERR. The decoder is on the path
// of a channel's first access to a page only.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/devud/BusDiscovery.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/Channel.h"
#include "framework/devud/LegacyAccessAdapter.h"
#include "framework/devud/ReentrantList.h"

#include <cstdint>
#include <string>

namespace pv {

class BusDecoder : public zt::Component {
public:
    class BusMapping : public Bus {
    public:
        BusMapping(const std::string& name, BusDecoder* owner, uint64_t base, uint64_t end, uint64_t remapBase,
                   uint64_t remapEnd);

        BusDecoder* owner;
        uint64_t base;
        uint64_t end; // exclusive
        uint64_t remapBase;
        uint64_t size; // window size
    };

    explicit BusDecoder(const std::string& instanceName);
    ~BusDecoder() override;

    AddressMapControl control;
    Bus devud_s;

    // top and remapTop are inclusive; a remapTop of 0 means no window. Null for a window of
    // no bytes.
    zt::Port* mapRange(uint64_t base, uint64_t top, uint64_t remapBase, uint64_t remapTop);
    void unmapRange(zt::Port* port);
    zt::Port* mapDefault();

    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request);
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request);

private:
    template <class A>
    Tx_Result route(DownstreamRequest<A>* request, typename Channel<A>::Handler& aborter);
    BusMapping* findMapping(uint64_t address) const;
    void outputMapChanged(BusMapping* mapping, uint64_t address, uint64_t size);
    void tellUpstream(uint64_t base, uint64_t size);
    void discoverOutputs();

    DecoderBusNode node_;
    LegacyAccessAdapter adapter_;
    ReentrantList<BusMapping, 4> mappings_;
    BusMapping* defaultMapping_ = nullptr;
    AbortingDownStreamRequestEndpoint<AccessRead> readAborter_;
    AbortingDownStreamRequestEndpoint<AccessWrite> writeAborter_;
};

class BusDecoderFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;
};
BusDecoderFactory* createBusDecoderFactory();

} // namespace pv
