#include "coremodel/ScriptRunner.h"

#include "framework/component/Component.h"

#include <cinttypes>
#include <cstdio>

namespace pradel::script {

namespace {

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%" PRIX64, value);
    return text;
}

const char* accessName(Op op) {
    switch (op) {
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Poll: return "poll";
    default: return "puts";
    }
}

} // namespace

Runner::Runner(Host& host, zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler, const std::string& name)
    : host_(host), scheduler_(scheduler), name_(name) {
    if (scheduler_)
        timer_.reset(scheduler_->createTimer(name_.c_str(), this));
}

Runner::~Runner() { cancel(); }

void Runner::start() {
    cancel();
    next_ = 0;
    polling_ = false;
    if (timer_ && !script_.statements.empty())
        timer_->set(0);
}

void Runner::cancel() {
    if (timer_)
        timer_->cancel();
}

uint64_t Runner::ticks(uint64_t picoseconds) const {
    const double perTick = scheduler_ ? scheduler_->getSecondsPerTick() : 0.0;
    if (perTick <= 0.0)
        return 1;
    const double count = double(picoseconds) * 1e-12 / perTick + 0.5;
    return count < 1.0 ? 1 : count >= 1.8e19 ? UINT64_MAX : uint64_t(count);
}

std::string Runner::where(const Statement& s) const { return script_.file + ":" + std::to_string(s.line) + ": "; }

uint64_t Runner::step() {
    while (!finished()) {
        const Statement& s = script_.statements[next_];
        auto busError = [&](uint64_t address) {
            host_.report(zt::kSeverityError, where(s) + "bus error on " + accessName(s.op) + " at " + hex(address) +
                                                 "; the script stops");
            end();
            return uint64_t(0);
        };
        switch (s.op) {
        case Op::Read: {
            uint64_t value = 0;
            if (!host_.busRead(s.address, s.bytes, value))
                return busError(s.address);
            if (s.check && value != s.value)
                host_.report(zt::kSeverityError, where(s) + "read" + std::to_string(8 * s.bytes) + " " + hex(s.address) +
                                                     " gave " + hex(value) + ", expected " + hex(s.value));
            break;
        }
        case Op::Write:
            if (!host_.busWrite(s.address, s.bytes, s.value))
                return busError(s.address);
            break;
        case Op::Puts:
            for (char c : s.text)
                if (!host_.busWrite(s.address, 1, uint8_t(c)))
                    return busError(s.address);
            break;
        case Op::Wait:
            ++next_;
            return ticks(s.picoseconds);
        case Op::Poll: {
            uint64_t value = 0;
            if (!host_.busRead(s.address, 4, value))
                return busError(s.address);
            if ((value & s.mask) == s.value) {
                polling_ = false;
                break;
            }
            const uint64_t now = scheduler_ ? scheduler_->getCurrentTicks() : 0;
            if (!polling_) {
                polling_ = true;
                pollDeadline_ = s.timeout ? now + ticks(s.picoseconds) : UINT64_MAX;
            }
            if (now >= pollDeadline_) {
                host_.report(zt::kSeverityError, where(s) + "poll32 " + hex(s.address) + " timed out: last read " +
                                                     hex(value) + ", waiting for " + hex(s.value) + " under mask " +
                                                     hex(s.mask) + "; the script stops");
                polling_ = false;
                end();
                return 0;
            }
            return ticks(kPollPicoseconds);
        }
        case Op::Stop:
            ++next_;
            host_.requestStop();
            // Goes on with the next statement once the run resumes.
            return 1;
        case Op::Shutdown:
            end();
            host_.requestShutdown();
            return 0;
        }
        ++next_;
    }
    return 0;
}

} // namespace pradel::script
