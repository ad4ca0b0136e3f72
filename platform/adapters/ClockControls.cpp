#include "platform/adapters/ClockControls.h"

#include "framework/corvan/DescriptorFactory.h"
#include "framework/timing/ClockDivider.h"
#include "platform/ClockGate.h"
#include "platform/ClockSelector.h"
#include "platform/adapters/AdapterShape.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

// ---- switched clock control: wiring only ----

const zt::ComponentDescriptor kSwitchedClockControl = [] {
    zt::ComponentDescriptor d = adapters::describeIdentity(
        {"SwitchedClockControl", "", "Clock control allows input selection, rate control and gating"});
    d.ports = {{"xClk_in", &zt::makePort<ClockSignal_93>},      {"sysClk_in", &zt::makePort<ClockSignal_93>},
               {"refClk_in", &zt::makePort<ClockSignal_93>},    {"clkDivExt", &zt::makePort<ClockRateControl_93>},
               {"clkDivSys", &zt::makePort<ClockRateControl_93>}, {"clkSel", &zt::makePort<Value_93>},
               {"clkEnable", &zt::makePort<Signal_93>},         {"clk_out", &zt::makePort<ClockSignal_93>},
               {"halt", &zt::makePort<Signal_93>}};
    d.children = {{"clkDiv1", &zt::createClockDividerFactory, unitRatioSettings(), &clockDividerChildFilter()},
                  {"clkDiv2", &zt::createClockDividerFactory, unitRatioSettings(), &clockDividerChildFilter()},
                  {"clkSelect", &ClockSelector_ComponentFactoryClass_new, {}},
                  {"clkGate", &ClockGate_ComponentFactoryClass_new, {}}};
    // Source 0 is the reference, 1 the scaled system clock, 2 the scaled external clock.
    d.connections = {{"refClk_in", "clkSelect.clk_in[0]"},  {"sysClk_in", "clkDiv1.clk_in"},
                     {"clkDivSys", "clkDiv1.rate"},         {"clkDiv1.clk_out", "clkSelect.clk_in[1]"},
                     {"xClk_in", "clkDiv2.clk_in"},         {"clkDivExt", "clkDiv2.rate"},
                     {"clkDiv2.clk_out", "clkSelect.clk_in[2]"}, {"clkSel", "clkSelect.clk_sel_num"},
                     {"clkSelect.clk_out", "clkGate.clk_in"}, {"clkEnable", "clkGate.clk_enable"},
                     {"clkGate.clk_out", "clk_out"},        {"clkGate.halt", "halt"}};
    return d;
}();

// ---- PLL control ----

void unlockFlags(zt::DescriptorComponent& c);

const zt::ComponentBehaviours kPllBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = &unlockFlags;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { unlockFlags(c); };
    return b;
}();

const zt::ComponentDescriptor kPllControl = [] {
    zt::ComponentDescriptor d = adapters::describeIdentity(
        {"Zirid1_PLLControl", "Component", "Simulate PLL clock frequency control logic"});
    d.ports = {{"lock", &zt::makePort<Signal_93>},
               {"unlock", &zt::makePort<Signal_93>},
               {"clk_in", &zt::makePort<ClockSignal_93>},
               {"clk_out", &zt::makePort<ClockSignal_93>},
               {"rate", &zt::makePort<ClockRateControl_93>},
               {"divider_rate", &zt::makePort<ClockRateControl_93>, 0, true}};
    d.children = {{"clkdiv", &zt::createClockDividerFactory, unitRatioSettings(), &clockDividerChildFilter()}};
    d.connections = {{"clk_in", "clkdiv.clk_in"}, {"clkdiv.clk_out", "clk_out"}, {"divider_rate", "clkdiv.rate"}};
    d.behaviours = &kPllBehaviours;
    return d;
}();

class PllControl : public zt::DescriptorComponent {
public:
    PllControl(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : zt::DescriptorComponent(kPllControl, name.c_str(), context, params) {
        auto& rate = portAs<ClockRateControl_93>(*this, "rate");
        rate[proto::ClockRateControl::set].bind<&PllControl::set>(this);
        // 64-bit programming takes the same path as 32-bit: a ratio never goes unapplied.
        rate[proto::ClockRateControl::set64].bind<&PllControl::set64>(this);
    }

    void clearFlags() {
        locked_ = false;
        unlocked_ = false;
    }

private:
    void set(uint32_t mul, uint32_t div) { set64(mul, div); }

    // Lock is immediate. A multiplier of 0 bypasses: the output runs at the input rate over div.
    // Every call gives the line it asserts a fresh rising edge.
    void set64(uint64_t mul, uint64_t div) {
        auto& divider = static_cast<ClockRateControl_93&>(*internalPort("divider_rate"));
        divider[proto::ClockRateControl::set64](mul == 0 ? 1 : mul, div);
        if (mul != 0) {
            drop("unlock", unlocked_);
            drop("lock", locked_);
            raise("lock", locked_);
        } else {
            drop("lock", locked_);
            drop("unlock", unlocked_);
            raise("unlock", unlocked_);
        }
    }
    void drive(const char* port, zt::Signal::State state) {
        auto& setValue = portAs<Signal_93>(*this, port)[proto::Signal::setValue];
        if (setValue.isBound())
            setValue(state);
    }
    void drop(const char* port, bool& flag) {
        if (!flag)
            return;
        drive(port, zt::Signal::Clear);
        flag = false;
    }
    void raise(const char* port, bool& flag) {
        drive(port, zt::Signal::Set);
        flag = true;
    }

    bool locked_ = false;
    bool unlocked_ = false;
};

void unlockFlags(zt::DescriptorComponent& c) { static_cast<PllControl&>(c).clearFlags(); }

} // namespace

zt::ComponentFactory* SwitchedClockControl_ComponentFactoryClass_new() {
    return zt::descriptorFactory<kSwitchedClockControl>();
}

zt::ComponentFactory* Zirid1_PLLControl_ComponentFactoryClass_new() {
    return newGeneratedFactory<PllControl, kPllControl>();
}

} // namespace Tovo4_RD_Halvard_NMS
