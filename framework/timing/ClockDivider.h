#pragma once
// Every platform clock starts at a master clock (a constant 1 Hz source) and is derived
// through chains of dividers, each scaling its input by multiplier / divider.

#include "framework/component/ComponentFactory.h"
#include "framework/timing/ClockSignal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zt {

class ClockTraceSources;
class DebugTarget;
class EventSourceBase;

// The divider's output source; it observes the divider's input source.
class FrequencyMultiplier : public FrequencySourceWithObservers, public v1_scheduler::FrequencyObserver {
public:
    explicit FrequencyMultiplier(std::string name) : name_(std::move(name)) {}
    ~FrequencyMultiplier() override;

    const char* getName() const override { return name_.c_str(); }
    double getFrequency() const override { return output_; }
    double getValidatedFrequency() const override { return valid_ ? output_ : -1.0; }
    // The input's full name, "/" and this name.
    const char* getFullName() override;

    // Rereads the stored input; the argument is not used.
    void notifyFrequencyChanged(v1_scheduler::FrequencySource* source) override;
    void notifyFrequencySourceDestroyed(v1_scheduler::FrequencySource* source) override;

    void attach(v1_scheduler::FrequencySource* input);
    // True when the ratio changed; the caller then rereads the input.
    bool setRatio(double ratio);
    void setTraceSources(ClockTraceSources* traces) { traces_ = traces; }
    void emitFrequencyEvent();

    v1_scheduler::FrequencySource* input() const { return input_; }

private:
    std::string name_;
    std::string fullName_;
    v1_scheduler::FrequencySource* input_ = nullptr;
    double output_ = 0.0;
    double ratio_ = 1.0;
    ClockTraceSources* traces_ = nullptr;
    double inputFrequency_ = 0.0;
    bool valid_ = false;
};

class MasterClock : public ComponentWithSchedulerAccess {
public:
    MasterClock(const std::string& instanceName, SimulationContext* context);
    ~MasterClock() override;

private:
    void announce();
    double rateInHz();
    v1_scheduler::FrequencySource* getClock() { return source_.get(); }
    uint64_t currentTicks();

    ClockSignal clkOut_;
    std::unique_ptr<FrequencyConstant1Hz> source_;
};

// Parameters "mul" and "div" (default 1 each); the ratio changes later through "rate".
class ClockDivider : public ComponentWithSchedulerAccess {
public:
    ClockDivider(const std::string& instanceName, SimulationContext* context, const Params& params);
    ~ClockDivider() override;

    void setRate(uint64_t mul, uint64_t div);
    // "rate" or "frequency", for the debug target that publishes them; null after terminate.
    EventSourceBase* traceSource(const std::string& name);

private:
    void attachInput(v1_scheduler::FrequencySource* source);
    double rateInHz();
    v1_scheduler::FrequencySource* getClock();
    uint64_t currentTicks();
    void setRate32(uint32_t mul, uint32_t div) { setRate(mul, div); }
    void announce();
    void reset(int32_t level);
    void terminate();

    std::unique_ptr<ClockTraceSources> traces_;
    std::unique_ptr<ClockTraceSources> retired_;
    std::unique_ptr<DebugTarget> debugTarget_;
    ClockSignal clkIn_;
    ClockSignal clkOut_;
    ClockRateControl rate_;
    std::unique_ptr<FrequencyMultiplier> multiplier_;
};

// Publishes the divider's target with its two parameters; creates dividers.
class ClockDividerFactory : public QZComponentFactory {
public:
    class ThisTargetInfo;

    ComponentBase* instantiate(const std::string& instanceName, SimulationContext* context,
                               const Params& params) override;

protected:
    void buildTargetInfos() override;
};

// Creates T(instanceName, context); publishes nothing.
template <class T>
class SchedulerComponentFactory0 : public QZComponentFactory {
public:
    ComponentBase* instantiate(const std::string& instanceName, SimulationContext* context,
                               const Params&) override {
        return new T(instanceName, context);
    }
};

ComponentFactory* createMasterClockFactory();
ComponentFactory* createClockDividerFactory();

} // namespace zt
