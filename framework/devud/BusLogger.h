#pragma once
// A pass-through that reports the reads and writes crossing it. A one-output mapper child carries
// the traffic; the logger is its controller and, only while an access source is active, makes
// itself the intermediary of new channels, so idle logging costs nothing on the access path.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/TraceField.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/Remap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pv {

class DEVudLogger : public zt::Component, public RemapTransactionIntermediary, private zt::ActivityFlag::Listener {
public:
    using Data = zt::size_and_pointer<4096>;
    using LineData = zt::size_and_pointer<128>;

    class trace_access_t : public trace_source_t<void(uint64_t, uint8_t, uint16_t, uint32_t, uint32_t, uint8_t,
                                                      uint8_t, uint32_t, uint64_t, uint32_t, Data)> {
    public:
        trace_access_t();
    };
    class trace_pre_access_t
        : public trace_source_t<void(uint64_t, uint8_t, uint16_t, uint32_t, uint32_t, uint8_t, uint32_t, uint64_t,
                                     Data)> {
    public:
        trace_pre_access_t();
    };
    class trace_snoop_request_t : public trace_source_t<void(uint64_t, uint32_t, bool, uint8_t, uint8_t, uint8_t)> {
    public:
        trace_snoop_request_t();
    };
    class trace_snoop_response_t
        : public trace_source_t<void(uint64_t, uint32_t, bool, uint8_t, uint8_t, uint8_t, bool, bool, bool, bool,
                                     bool, LineData)> {
    public:
        trace_snoop_response_t();
    };

    // Parameters "trace_snoops" and "trace_debug": false when absent, empty, "0" or "false".
    DEVudLogger(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~DEVudLogger() override;

    Bus& devud_s;
    Bus& devud_m;
    DEVudMapperControl control;

    Tx_Result read(uint64_t address, TransactionPayload* payload, RemapContextTransactionGenerator* next) override;
    Tx_Result write(uint64_t address, TransactionPayload* payload, RemapContextTransactionGenerator* next) override;

    // The RESPONSE value of an access result: EXOKAY only for an exclusive access answered OK.
    static uint8_t responseOf(Tx_Result result, uint32_t attributes);

    bool tracing() const { return tracing_; }
    zt::DoviBase& dovi() { return *dovi_; }

    trace_access_t write_access;
    trace_access_t read_access;
    trace_pre_access_t write_access_start;
    trace_pre_access_t read_access_start;
    trace_snoop_request_t snoop_request;
    trace_snoop_response_t snoop_response;

private:
    template <class A>
    Tx_Result access(uint64_t address, TransactionPayload* payload, RemapContextTransactionGenerator* next,
                     trace_pre_access_t& start, trace_access_t& done);
    uint32_t remap(RemapRequest& request);
    void handleSnoopRequest(ACE::SnoopRequest* snoop, bool debug);
    void onChanged(bool) override;

    DEVudMapper* mapper_;
    std::unique_ptr<zt::DoviBase> dovi_;
    bool tracing_ = false;
    bool traceSnoops_;
    bool traceDebug_;
};

class DEVudLoggerFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    // Target "DEVudLogger" with its two parameters.
    void buildTargetInfos() override;
};

} // namespace pv
