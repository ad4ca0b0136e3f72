#include "platform/ClockGate.h"

#include "framework/component/Component.h"
#include "framework/timing/ClockDivider.h"

#include <iostream>

namespace Tovo4_RD_Halvard_NMS {

namespace {

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = "ClockGate";
    d.properties = standardProperties({"ClockGate", "Clock gate for dis/enabling the clock"});
    d.description = "Clock gate for dis/enabling the clock";
    d.parameters = {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false}};
    d.ports = {{"clk_in", &zt::makePort<ClockSignal_93>},
               {"clk_enable", &zt::makePort<Signal_93>},
               {"clk_out", &zt::makePort<ClockSignal_93>},
               {"halt", &zt::makePort<Signal_93>}};
    // The gate neither fixes nor filters the divider's own parameters.
    d.children = {{"divider", &zt::createClockDividerFactory, {}}};
    d.connections = {{"clk_in", "divider.clk_in"}, {"divider.clk_out", "clk_out"}};
    return d;
}

const zt::ComponentDescriptor kClockGate = describe();

} // namespace

Component__ClockGate::Component__ClockGate(const std::string& instanceName, zt::SimulationContext* context,
                                           const zt::Params& params)
    : zt::DescriptorComponent(kClockGate, instanceName.c_str(), context, params) {
    portAs<Signal_93>(*this, "clk_enable")[proto::Signal::setValue].bind<&Component__ClockGate::enable>(this);
    clkRateCtl_.connect(*child("divider")->lookupPort("rate"));
}

Component__ClockGate::~Component__ClockGate() = default;

void Component__ClockGate::trace(const std::string& path, const char* text) const {
    if (intParameter("diagnostics") > 0)
        std::cout << path << "::clk_enable " << text << std::endl;
}

void Component__ClockGate::enable(zt::Signal::State state) {
    const std::string path = zt::getInstancePathBelowTop(*this);
    const bool set = state == zt::Signal::Set;
    trace(path, set ? "Set" : "Clear");
    clkRateCtl_[proto::ClockRateControl::set](1, 1);
    auto& halt = portAs<Signal_93>(*this, "halt")[proto::Signal::setValue];
    if (!set) {
        trace(path, "raising halt signal");
        if (halt.isBound())
            halt(zt::Signal::Set);
        return;
    }
    clkRateCtl_[proto::ClockRateControl::set](1, 1);
    trace(path, "lowering halt signal");
    if (halt.isBound())
        halt(zt::Signal::Clear);
}

zt::ComponentFactory* ClockGate_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__ClockGate, kClockGate>();
}

} // namespace Tovo4_RD_Halvard_NMS
