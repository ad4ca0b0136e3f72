#include "platform/ClockSelector.h"

#include "framework/component/Component.h"
#include "framework/timing/ClockDivider.h"

#include <cstdio>
#include <iostream>

namespace Tovo4_RD_Halvard_NMS {

namespace {

std::string dividerName(uint32_t input) { return "clkdiv" + std::to_string(input); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = "ClockSelector";
    d.properties = standardProperties({"ClockSelector", "ClockSignal Selector"});
    d.description = "ClockSignal Selector";
    d.parameters = {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false}};
    d.ports = {{"clk_in", &zt::makePort<ClockSignal_93>, Component__ClockSelector::kInputs},
               {"clk_out", &zt::makePort<ClockSignal_93>},
               {"clk_sel", &zt::makePort<Signal_93>},
               {"clk_sel_num", &zt::makePort<Value_93>}};
    d.children.push_back({"clkdivider", &zt::createClockDividerFactory, unitRatioSettings(), &clockDividerChildFilter()});
    for (uint32_t k = 0; k < Component__ClockSelector::kInputs; ++k)
        d.children.push_back(
            {keepText(dividerName(k)), &zt::createClockDividerFactory, unitRatioSettings(), &clockDividerChildFilter()});
    d.connections = {{"clk_in[0]", "clkdivider.clk_in"}, {"clk_in[0]", "clkdiv0.clk_in"}};
    for (uint32_t k = 1; k < Component__ClockSelector::kInputs; ++k)
        d.connections.push_back(
            {keepText("clk_in[" + std::to_string(k) + "]"), keepText(dividerName(k) + ".clk_in")});
    d.connections.push_back({"clkdivider.clk_out", "clk_out"});
    return d;
}

const zt::ComponentDescriptor kClockSelector = describe();

uint64_t truncated(double rate) { return rate > 0.0 ? static_cast<uint64_t>(rate) : 0; }

} // namespace

Component__ClockSelector::Component__ClockSelector(const std::string& instanceName, zt::SimulationContext* context,
                                                   const zt::Params& params)
    : zt::DescriptorComponent(kClockSelector, instanceName.c_str(), context, params) {
    portAs<Signal_93>(*this, "clk_sel")[proto::Signal::setValue].bind<&Component__ClockSelector::selectBySignal>(this);
    portAs<Value_93>(*this, "clk_sel_num")[proto::Value::setValue].bind<&Component__ClockSelector::selectByNumber>(this);
    clkRateCtl_.connect(*static_cast<zt::ComponentBase*>(child("clkdivider"))->lookupPort("rate"));
    for (uint32_t k = 0; k < kInputs; ++k)
        clkMon_[k].connect(*child(dividerName(k))->lookupPort("clk_out"));
}

Component__ClockSelector::~Component__ClockSelector() = default;

// Rates travel as full 64-bit values: a 5 GHz input must not wrap to its low 32 bits.
uint64_t Component__ClockSelector::inputRate(uint32_t input) { return truncated(clkMon_[input][proto::ClockSignal::rateInHz]()); }

void Component__ClockSelector::selectBySignal(zt::Signal::State state) {
    const std::string path = zt::getInstancePathBelowTop(*this);
    if (diagnostics())
        std::cout << path << "::clk_sel " << (state == zt::Signal::Set ? "Set" : "Clear") << std::endl;
    clkRateCtl_[proto::ClockRateControl::set](1, 1);
    if (state == zt::Signal::Set)
        return;
    const uint64_t f0 = inputRate(0);
    const uint64_t f1 = inputRate(1);
    clkRateCtl_[proto::ClockRateControl::set64](f1, f0);
}

void Component__ClockSelector::selectByNumber(uint32_t number) {
    const std::string path = zt::getInstancePathBelowTop(*this);
    if (diagnostics())
        std::cout << path << "::clk_sel_num is " << number << std::endl;
    uint64_t rate = 0;
    if (number < kInputs) {
        rate = inputRate(number);
    } else {
        std::printf("Error: %s:  unknown source %d selected\n", path.c_str(), static_cast<int>(number));
        std::fflush(stdout);
    }
    if (rate != 0)
        clkRateCtl_[proto::ClockRateControl::set64](rate, inputRate(0));
    if (diagnostics())
        std::cout << path << "::clk_sel_num selected a clock rate of " << rate << "Hz" << std::endl;
}

zt::ComponentFactory* ClockSelector_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__ClockSelector, kClockSelector>();
}

} // namespace Tovo4_RD_Halvard_NMS
