#include "platform/ScalableClockControl.h"

#include "framework/timing/ClockDivider.h"
#include "platform/ClockGate.h"
#include "platform/ClockSelector.h"
#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr uint32_t kScaled = 10;

const char* dividerName(uint32_t n) { return keepText("clkDiv" + std::to_string(n)); }
const char* element(const char* port, uint32_t index) {
    return keepText(std::string(port) + "[" + std::to_string(index) + "]");
}

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = "ScalableClockControl";
    d.properties = standardProperties(
        {"ScalableClockControl", "Clock control allows input selection, rate control and gating"});
    d.description = "Clock control allows input selection, rate control and gating";
    d.ports = {{"refClk_in", &zt::makePort<ClockSignal_93>},
               {"clock_in", &zt::makePort<ClockSignal_93>, kScaled},
               {"clock_rate", &zt::makePort<ClockRateControl_93>, kScaled},
               {"clkSel", &zt::makePort<Value_93>},
               {"clkEnable", &zt::makePort<Signal_93>},
               {"clk_out", &zt::makePort<ClockSignal_93>},
               {"halt", &zt::makePort<Signal_93>}};
    for (uint32_t n = 1; n <= kScaled; ++n)
        d.children.push_back({dividerName(n), &zt::createClockDividerFactory, unitRatioSettings(),
                              &clockDividerChildFilter()});
    d.children.push_back({"clkSelect", &ClockSelector_ComponentFactoryClass_new, {}});
    d.children.push_back({"clkGate", &ClockGate_ComponentFactoryClass_new, {}});
    d.connections = {{"refClk_in", "clkSelect.clk_in[0]"}};
    for (uint32_t n = 1; n <= kScaled; ++n) {
        const std::string divider = dividerName(n);
        d.connections.push_back({element("clock_in", n - 1), keepText(divider + ".clk_in")});
        d.connections.push_back({element("clock_rate", n - 1), keepText(divider + ".rate")});
        d.connections.push_back({keepText(divider + ".clk_out"), element("clkSelect.clk_in", n)});
    }
    d.connections.insert(d.connections.end(), {{"clkSel", "clkSelect.clk_sel_num"},
                                               {"clkSelect.clk_out", "clkGate.clk_in"},
                                               {"clkEnable", "clkGate.clk_enable"},
                                               {"clkGate.clk_out", "clk_out"},
                                               {"clkGate.halt", "halt"}});
    return d;
}

const zt::ComponentDescriptor kScalableClockControl = describe();

} // namespace

zt::ComponentFactory* ScalableClockControl_ComponentFactoryClass_new() {
    return zt::descriptorFactory<kScalableClockControl>();
}

} // namespace Tovo4_RD_Halvard_NMS
