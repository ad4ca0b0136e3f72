#pragma once
// Runs a script on a core's bus in simulated time: statements run back to back until a wait or
// an unsatisfied poll, which come back through a scheduler timer.

#include "coremodel/Script.h"
#include "framework/component/SchedulerInterface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pradel::script {

// What the runner needs of its core.
class Host {
public:
    virtual ~Host() = default;
    // A bus access of 1, 2, 4 or 8 bytes; false on a bus error.
    virtual bool busRead(uint64_t address, uint32_t bytes, uint64_t& value) = 0;
    virtual bool busWrite(uint64_t address, uint32_t bytes, uint64_t value) = 0;
    virtual void report(int32_t level, const std::string& text) = 0;
    virtual void requestStop() = 0;
    virtual void requestShutdown() = 0;
};

class Runner : public zt::v1_scheduler::TimerCallback {
public:
    // How often an unsatisfied poll reads again.
    static constexpr uint64_t kPollPicoseconds = 1000000;  // 1 us

    Runner(Host& host, zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler, const std::string& name);
    ~Runner() override;

    void setScript(Script script) { script_ = std::move(script); }
    const Script& script() const { return script_; }
    // From the first statement, at the current simulated time.
    void start();
    void cancel();
    // Runs until a wait, a poll that must read again, or the end; the ticks to the next call.
    uint64_t step();
    bool finished() const { return next_ >= script_.statements.size(); }

    const char* getName() const override { return name_.c_str(); }
    uint64_t timerCallback() override { return step(); }

private:
    uint64_t ticks(uint64_t picoseconds) const;
    std::string where(const Statement& s) const;
    void end() { next_ = script_.statements.size(); }

    Host& host_;
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    std::string name_;
    std::unique_ptr<zt::v1_scheduler::Timer> timer_;
    Script script_;
    size_t next_ = 0;
    uint64_t pollDeadline_ = 0;  // in ticks, for the poll under way
    bool polling_ = false;
};

} // namespace pradel::script
