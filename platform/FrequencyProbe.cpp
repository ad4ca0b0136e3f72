#include "platform/FrequencyProbe.h"

#include "framework/component/Component.h"

#include <cmath>
#include <sstream>

namespace Tovo4_RD_Halvard_NMS {

namespace {

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { static_cast<Component__FrequencyProbe&>(c).onReset(); };
    return b;
}();

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = "FrequencyProbe";
    d.properties = standardProperties({"FrequencyProbe", "Clock Frequency observer"});
    d.description = "Clock Frequency observer";
    d.parameters = {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false}};
    d.ports = {{"clk_in", &zt::makePort<ClockSignal_93>}, {"freq_changed", &zt::makePort<ValueState_93>}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kFrequencyProbe = describe();

// Rates of 2^32 Hz and more saturate instead of wrapping to their low 32 bits.
uint32_t wholeHz(double hz) {
    if (!(hz > 0.0))
        return 0;
    return hz >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(hz);
}

} // namespace

Component__FrequencyProbe::FreqObserver::~FreqObserver() {
    if (source)
        source->removeObserver(this);
}

void Component__FrequencyProbe::FreqObserver::notifyFrequencyChanged(FrequencySource*) {
    const double old = frequency;
    frequency = source ? source->getFrequency() : 0.0;
    const bool changed = !(frequency == old); // a NaN on either side counts as a change
    if (changed && probe)
        probe->reportFrequency(frequency);
}

void Component__FrequencyProbe::FreqObserver::notifyFrequencySourceDestroyed(FrequencySource*) {
    source = nullptr;
    frequency = 0.0;
}

Component__FrequencyProbe::Component__FrequencyProbe(const std::string& instanceName, zt::SimulationContext* context,
                                                     const zt::Params& params)
    : zt::DescriptorComponent(kFrequencyProbe, instanceName.c_str(), context, params),
      observer_(zt::getInstancePathBelowTop(*this)) {
    portAs<ClockSignal_93>(*this, "clk_in")[proto::ClockSignal::setClock].bind<&Component__FrequencyProbe::setClock>(this);
    portAs<ValueState_93>(*this, "freq_changed")[proto::ValueState::getValue].bind<&Component__FrequencyProbe::getValue>(this);
}

Component__FrequencyProbe::~Component__FrequencyProbe() = default;

void Component__FrequencyProbe::setClock(FrequencySource* source) {
    if (observer_.source)
        observer_.source->removeObserver(&observer_);
    observer_.source = source;
    if (source) {
        source->addObserver(&observer_);
        observer_.notifyFrequencyChanged(source);
    }
}

uint32_t Component__FrequencyProbe::getValue() { return wholeHz(observer_.frequency); }

void Component__FrequencyProbe::reportFrequency(double hz) {
    if (intParameter("diagnostics") > 0) {
        std::ostringstream text;
        text << zt::getInstancePathBelowTop(*this) << ": frequency = " << hz / 1000000 << "MHz\n";
        message(text.str(), zt::kSeverityInfo);
    }
    auto& setValue = portAs<ValueState_93>(*this, "freq_changed")[proto::ValueState::setValue];
    if (setValue.isBound())
        setValue(wholeHz(hz));
}

void Component__FrequencyProbe::onReset() {
    observer_.probe = this;
    reportFrequency(observer_.frequency);
}

zt::ComponentFactory* FrequencyProbe_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__FrequencyProbe, kFrequencyProbe>();
}

} // namespace Tovo4_RD_Halvard_NMS
