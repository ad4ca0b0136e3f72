#include "platform/adapters/RemapAdapters.h"

#include "framework/devud/BusMapper.h"
#include "platform/adapters/AdapterShape.h"

#include <cstring>
#include <iostream>
#include <sstream>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using adapters::RemapAdapter;
using adapters::outgoing;
using pv::TransactionAttributes;
using zt::ParameterStorage;

constexpr uint32_t kInfo = 1, kWarning = 0;

template <class T>
T& as(zt::DescriptorComponent& c) {
    return static_cast<T&>(c);
}

// Every routing parameter a debugger changes takes effect for the next access.
void revokeOnWrite(zt::DescriptorComponent& c, const char* name) {
    if (std::strcmp(name, "diagnostics") != 0)
        static_cast<RemapAdapter&>(c).revoke();
}

const zt::ComponentBehaviours kRevokeOnWrite = [] {
    zt::ComponentBehaviours b;
    b.parameterWritten = &revokeOnWrite;
    return b;
}();

// ---- squashers ----

const adapters::RemapShape kSquasherShape{"bus_modifier", &adapters::modifierFactory, false, {},
                                          {{"bus_modifier.devud_m", "devud_m"}}};

const zt::ComponentDescriptor kExclusiveSquasher = adapters::describeRemapAdapter(
    {"DEVudExclusiveSquasher", "Bus", "Squashes the exclusive attribute on bus transactions", true}, {},
    kSquasherShape, nullptr);

// The secure squasher remembers its pass-through decisions while disabled, so that a debugger's
// change of `enable` reaches the pages already decided.
const zt::ComponentDescriptor kSecureSquasher = [] {
    adapters::RemapShape shape = kSquasherShape;
    shape.decisionGroup = true;
    return adapters::describeRemapAdapter(
        {"DEVudSecureSquasher", "Bus", "Squashes the secure attributes on bus transactions"},
        {adapters::booleanRow("enable", 0x100000C0, true, "Enable"), adapters::diagnosticsRow()}, shape,
        &kRevokeOnWrite);
}();

class ExclusiveSquasher : public RemapAdapter {
public:
    ExclusiveSquasher(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : RemapAdapter(kExclusiveSquasher, name, context, params) {}

private:
    // Decided per transaction: the next one may carry the attribute again.
    uint32_t decide(pv::RemapRequest& request) override {
        request.singleUse = true;
        outgoing(request).attributes &= ~TransactionAttributes::kExclusive;
        return 0;
    }
};

class SecureSquasher : public RemapAdapter {
public:
    SecureSquasher(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : RemapAdapter(kSecureSquasher, name, context, params) {}

private:
    uint32_t decide(pv::RemapRequest& request) override {
        if (!boolParameter("enable")) {
            remember(request);
            return 0;
        }
        request.singleUse = true;
        outgoing(request).attributes |= TransactionAttributes::kNonSecure;
        if (diagnostics() != 0)
            std::cout << adapters::pathOf(*this) << ": modified access to non-secure." << std::endl;
        return 0;
    }
};

// ---- privileged-to-secure mapper ----

void mapperOff(zt::DescriptorComponent& c);

const zt::ComponentBehaviours kMapperBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { mapperOff(c); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { mapperOff(c); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

const zt::ComponentDescriptor kMapper = adapters::describeRemapAdapter(
    {"Tovo2_Privileged_to_Secure_Mapper", "Peripheral", "Tovo2 Security Enabler"}, {adapters::diagnosticsRow()},
    {"filter", &adapters::modifierFactory, true, {{"enable", &zt::makePort<Signal_93>}},
     {{"filter.devud_m", "devud_m"}}},
    &kMapperBehaviours);

class PrivilegedToSecureMapper : public RemapAdapter {
public:
    PrivilegedToSecureMapper(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : RemapAdapter(kMapper, name, context, params) {
        portAs<Signal_93>(*this, "enable")[proto::Signal::setValue].bind<&PrivilegedToSecureMapper::setEnable>(
            this);
    }

    // Init and reset switch the transformation off; answers given while it was on go with it.
    void switchOff() {
        if (enabled_)
            revoke();
        enabled_ = false;
    }

private:
    uint32_t decide(pv::RemapRequest& request) override {
        remember(request);
        constexpr uint32_t kPrivilegedNonSecure =
            TransactionAttributes::kPrivileged | TransactionAttributes::kNonSecure;
        if (enabled_ && (request.attributes.attributes & kPrivilegedNonSecure) == kPrivilegedNonSecure)
            outgoing(request).attributes &= ~TransactionAttributes::kNonSecure;
        return 0;
    }

    void setEnable(zt::Signal::State state) {
        const bool on = state == zt::Signal::Set;
        if (on != enabled_)
            revoke();
        enabled_ = on;
        if (diagnostics() == 4)
            std::cout << adapters::pathOf(*this)
                      << ": Transformation of incoming Privileged transactions to 'Secure' world is "
                      << (on ? "enabled" : "disabled") << std::endl;
    }

    bool enabled_ = false;
};

void mapperOff(zt::DescriptorComponent& c) { as<PrivilegedToSecureMapper>(c).switchOff(); }

// ---- power-state gate ----

void gatePowered(zt::DescriptorComponent& c);

const zt::ComponentBehaviours kGateBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { gatePowered(c); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { gatePowered(c); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.parameterWritten = &revokeOnWrite;
    return b;
}();

const zt::ComponentDescriptor kGate = adapters::describeRemapAdapter(
    {"Tovo2_PowerStateGate", "Peripheral", " Power State Gate to filter the access to SYSTOP domain."},
    {adapters::integerRow("gate_behaviour", 0x100000C3, ParameterStorage::U32, 0, 0, 1, "0",
                          "Gate behaviour when power is down, 0=abort, 1=ignore"),
     adapters::diagnosticsRow()},
    {"filter", &adapters::modifierFactory, true, {{"powerdown", &zt::makePort<Signal_93>}},
     {{"filter.devud_m", "devud_m"}}},
    &kGateBehaviours);

class PowerStateGate : public RemapAdapter {
public:
    PowerStateGate(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : RemapAdapter(kGate, name, context, params) {
        portAs<Signal_93>(*this, "powerdown")[proto::Signal::setValue].bind<&PowerStateGate::setPowerdown>(this);
    }

    // Init and reset let traffic through whatever powerdown last carried; answers given while
    // the domain was down go with it.
    void powerOn() {
        if (powerdown_ == zt::Signal::Set)
            revoke();
        powerdown_ = zt::Signal::Clear;
    }

private:
    uint32_t decide(pv::RemapRequest& request) override {
        remember(request);
        const std::string path = adapters::pathOf(*this);
        if (diagnostics() >= 2)
            std::cout << path << ": A transaction to SYSTOP domain." << std::endl;
        if (powerdown_ != zt::Signal::Set)
            return 0;
        const bool ignore = intParameter("gate_behaviour") == 1;
        message(path + ": Domain is power down, transaction will be " + (ignore ? "ignored." : "aborted.") + "\n",
                kWarning);
        return ignore ? pv::PVBUSMAPPER_IGNORE : pv::PVBUSMAPPER_ABORT;
    }

    void setPowerdown(zt::Signal::State value) {
        if (value == powerdown_)
            return;
        if (diagnostics() >= 2)
            std::cout << adapters::pathOf(*this) << ": Power state changed from "
                      << (powerdown_ != zt::Signal::Set ? "power on to power down." : "power down to power on.")
                      << std::endl;
        revoke();
        powerdown_ = value;
    }

    zt::Signal::State powerdown_ = zt::Signal::Clear;
};

void gatePowered(zt::DescriptorComponent& c) { as<PowerStateGate>(c).powerOn(); }

// ---- address translator ----

void translatorInit(zt::DescriptorComponent& c);

const zt::ComponentBehaviours kTranslatorBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { translatorInit(c); };
    b.parameterWritten = &revokeOnWrite;
    return b;
}();

const zt::ComponentDescriptor kTranslator = [] {
    using adapters::integerRow;
    using adapters::unrangedRow;
    return adapters::describeRemapAdapter(
        {"Zirid_AddrTran", "Component", "Address Translator for Reference Design Subsystems"},
        {adapters::diagnosticsRow(),
         integerRow("chip_id", 0x100000AD, ParameterStorage::U8, 0, 0, 15, "0", "Chip ID"),
         integerRow("chip_addr_len", 0x100000BB, ParameterStorage::U8, 42, 42, 46, "42",
                    "Chip address length in bits"),
         unrangedRow("base_addr", 0x100000AB, ParameterStorage::U32, 0, "0", "Base Address to translate."),
         unrangedRow("block_size_in_bytes", 0x100000AC, ParameterStorage::U32, 0, "0",
                     "Translate address size in Bytes."),
         unrangedRow("lattix_config_base_addr", 0x100000BC, ParameterStorage::U64, 0x140000000, "0x140000000",
                     "Lattix configuration base address."),
         unrangedRow("lattix_base_addr_from_mscp", 0x100000BD, ParameterStorage::U32, 0, "0",
                     "Lattix Base Address from SCP to translate."),
         unrangedRow("lattix_reg_size_in_bytes", 0x100000BE, ParameterStorage::U32, 0, "0",
                     "Translate Lattix address size in Bytes.")},
        {"addr_translator", &adapters::mapperFactory, true, {},
         {{"addr_translator.devud_m[0]", "devud_m"}, {"addr_translator.devud_m[1]", "lattix_devud_m"}},
         {{"lattix_devud_m", &zt::makePort<DEVud_93>},
          {"enable", &zt::makePort<Signal_93>},
          {"lattix_atrans_en", &zt::makePort<Signal_93>},
          {"address_bits", &zt::makePort<Value_93>}}},
        &kTranslatorBehaviours);
}();

class AddressTranslator : public RemapAdapter {
public:
    AddressTranslator(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : RemapAdapter(kTranslator, name, context, params) {
        portAs<Signal_93>(*this, "enable")[proto::Signal::setValue].bind<&AddressTranslator::setWindow>(this);
        portAs<Signal_93>(*this, "lattix_atrans_en")[proto::Signal::setValue].bind<&AddressTranslator::setMesh>(
            this);
        portAs<Value_93>(*this, "address_bits")[proto::Value::setValue].bind<&AddressTranslator::setPage>(this);
    }

    void initialState() {
        if (window_ != zt::Signal::Clear || mesh_ != zt::Signal::Clear || page_ != 0)
            revoke();
        window_ = zt::Signal::Clear;
        mesh_ = zt::Signal::Clear;
        page_ = 0;
    }

private:
    uint64_t parameter(const char* name) const { return static_cast<uint64_t>(intParameter(name)); }

    void say(uint32_t level, const std::ostringstream& text) {
        message(adapters::pathOf(*this) + text.str() + "\n", static_cast<int32_t>(level));
    }

    // Window ends are 64-bit sums: a window that ends at 4 GiB still holds its last bytes.
    uint32_t decide(pv::RemapRequest& request) override {
        remember(request);
        const bool verbose = diagnostics() != 0;
        const uint64_t a = request.address;
        const uint64_t chipOffset = parameter("chip_id") * (uint64_t(1) << parameter("chip_addr_len"));
        std::ostringstream line;
        line << std::hex;
        if (verbose) {
            line << ": Address from System Access Port: 0x" << a;
            say(kInfo, line);
        }
        uint64_t c = a + chipOffset;
        if (verbose) {
            line.str("");
            line << ": REMAP0_ADDR: 0x" << c;
            say(kInfo, line);
        }
        if (window_ == zt::Signal::Set) {
            const uint64_t base = parameter("base_addr");
            const uint64_t end = base + parameter("block_size_in_bytes");
            if (base <= a && a < end) {
                c = (c & 0xFFFFF) | page_;
            } else if (verbose) {
                line.str("");
                line << ": Address : 0x" << a << " is not within the 1MB range [0x" << base << "-0x" << end << "]";
                say(kWarning, line);
            }
        }
        uint32_t port = 0;
        if (mesh_ == zt::Signal::Set) {
            const uint64_t base = parameter("lattix_base_addr_from_mscp");
            const uint64_t size = parameter("lattix_reg_size_in_bytes");
            const uint64_t end = base + size;
            if (base <= a && a < end) {
                c = (a & uint32_t(size - 1)) + chipOffset + parameter("lattix_config_base_addr");
                port = 1;
            } else if (verbose) {
                line.str("");
                line << ": Address : 0x" << a << " is not within the 1GB range [0x" << base << "-0x" << end << "]";
                say(kWarning, line);
            }
        }
        request.remapPageBase = c & ~uint64_t(0xFFF);
        if (verbose) {
            line.str("");
            line << ": REMAP1_ADDR: 0x" << c;
            say(kInfo, line);
        }
        return port;
    }

    void setWindow(zt::Signal::State state) {
        window_ = state;
        announce(": Address Transaltion is ", state);
    }
    void setMesh(zt::Signal::State state) {
        mesh_ = state;
        announce(":Lattix Address Transaltion is ", state);
    }
    void announce(const char* what, zt::Signal::State state) {
        if (diagnostics() != 0) {
            std::ostringstream line;
            line << what << (state == zt::Signal::Set ? "Enabled" : "Disabled");
            say(kInfo, line);
        }
        revoke();
    }
    void setPage(uint32_t value) {
        page_ = uint64_t(value) << 20;
        if (diagnostics() != 0) {
            std::ostringstream line;
            line << ": ADDR_47_20: 0x" << std::hex << page_;
            say(kInfo, line);
        }
        revoke();
    }

    zt::Signal::State window_ = zt::Signal::Clear;
    zt::Signal::State mesh_ = zt::Signal::Clear;
    uint64_t page_ = 0;
};

void translatorInit(zt::DescriptorComponent& c) { as<AddressTranslator>(c).initialState(); }

} // namespace

zt::ComponentFactory* DEVudExclusiveSquasher_ComponentFactoryClass_new() {
    return newGeneratedFactory<ExclusiveSquasher, kExclusiveSquasher>();
}
zt::ComponentFactory* DEVudSecureSquasher_ComponentFactoryClass_new() {
    return newGeneratedFactory<SecureSquasher, kSecureSquasher>();
}
zt::ComponentFactory* Tovo2_Privileged_to_Secure_Mapper_ComponentFactoryClass_new() {
    return newGeneratedFactory<PrivilegedToSecureMapper, kMapper>();
}
zt::ComponentFactory* Tovo2_PowerStateGate_ComponentFactoryClass_new() {
    return newGeneratedFactory<PowerStateGate, kGate>();
}
zt::ComponentFactory* Zirid_AddrTran_ComponentFactoryClass_new() {
    return newGeneratedFactory<AddressTranslator, kTranslator>();
}

} // namespace Tovo4_RD_Halvard_NMS
