#pragma once
// Reports the frequency of the clock on clk_in, in whole Hz, on freq_changed: at every reset and,
// after the first reset, at every change.

#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

using FrequencySource = zt::v1_scheduler::FrequencySource;

class Component__FrequencyProbe : public zt::DescriptorComponent {
public:
    class FreqObserver : public zt::v1_scheduler::FrequencyObserver {
    public:
        explicit FreqObserver(std::string name) : name_(std::move(name)) {}
        ~FreqObserver() override;

        const char* getName() const override { return name_.c_str(); }
        void notifyFrequencyChanged(FrequencySource* source) override;
        void notifyFrequencySourceDestroyed(FrequencySource* source) override;

        FrequencySource* source = nullptr;
        double frequency = 0.0;
        // Set at the first reset; until then changes are kept, not reported.
        Component__FrequencyProbe* probe = nullptr;

    private:
        std::string name_;
    };

    Component__FrequencyProbe(const std::string& instanceName, zt::SimulationContext* context,
                              const zt::Params& params);
    ~Component__FrequencyProbe() override;

    void reportFrequency(double hz);
    void onReset();

private:
    void setClock(FrequencySource* source);
    uint32_t getValue();

    FreqObserver observer_;
};

zt::ComponentFactory* FrequencyProbe_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
