#pragma once
// Stand-ins for what a debug adaptor meets: the engine end of the execution-control port and a
// debugger's callback object.

#include "framework/debug/DoviBase.h"
#include "framework/debug/Runnable.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dovitest {

// The engine end: records what the adaptor asks, answers with settable statuses, and, with
// proxying on, runs runnables on its own "simulation" thread.
class StandInEngine {
public:
    StandInEngine() {
        port.run.bind(this, [](void* self) { return static_cast<StandInEngine*>(self)->answer("run"); });
        port.stop.bind(this, [](void* self) { return static_cast<StandInEngine*>(self)->answer("stop"); });
        port.reset.bind(this, [](void* self, uint32_t level) {
            return static_cast<StandInEngine*>(self)->answer("reset " + std::to_string(level));
        });
        port.stepCycle.bind(this, [](void* self, uint64_t cycles) {
            return static_cast<StandInEngine*>(self)->answer("stepCycle " + std::to_string(cycles));
        });
        port.getExecMode.bind(this, [](void* self) { return static_cast<StandInEngine*>(self)->mode; });
        port.getProxyingOK.bind(this, [](void* self) {
            auto* engine = static_cast<StandInEngine*>(self);
            return engine->proxying && std::this_thread::get_id() != engine->simThread.get_id();
        });
        port.runRunnable.bind(this, [](void* self, zt::Runnable& runnable) {
            return static_cast<StandInEngine*>(self)->runOnSimThread(runnable);
        });
        port.getSystemProperty.bind(this, [](void* self, const std::string& name) {
            return static_cast<StandInEngine*>(self)->properties[name];
        });
    }
    ~StandInEngine() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        if (simThread.joinable())
            simThread.join();
    }

    void startSimThread() {
        simThread = std::thread([this] {
            std::unique_lock<std::mutex> guard(lock_);
            for (;;) {
                wake_.wait(guard, [&] { return quit_ || !queue_.empty(); });
                if (quit_)
                    return;
                Job* job = queue_.front();
                queue_.pop_front();
                guard.unlock();
                job->status = job->runnable->run();
                guard.lock();
                job->done = true;
                wake_.notify_all();
            }
        });
    }

    vuruvi::DoviReturn_t answer(const std::string& call) {
        calls.push_back(call);
        return status;
    }

    zt::DoviExecutionControlProtocolCorvan port;
    std::vector<std::string> calls;
    std::map<std::string, std::string> properties;
    vuruvi::DoviReturn_t status = vuruvi::DOVI_STATUS_OK;
    uint32_t mode = vuruvi::DOVI_EXECMODE_Stop;
    bool proxying = false;
    std::thread simThread;

private:
    struct Job {
        zt::Runnable* runnable;
        vuruvi::DoviReturn_t status = vuruvi::DOVI_STATUS_OK;
        bool done = false;
    };
    vuruvi::DoviReturn_t runOnSimThread(zt::Runnable& runnable) {
        Job job{&runnable};
        std::unique_lock<std::mutex> guard(lock_);
        queue_.push_back(&job);
        wake_.notify_all();
        wake_.wait(guard, [&] { return job.done; });
        return job.status;
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job*> queue_;
    bool quit_ = false;
};

// A debugger: records every callback as text.
class RecordingDebugger : public vuruvi::DoviCallbackObj {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return nullptr;
    }
    uint32_t appliOpen(const char* name, const char*) override {
        log.push_back(std::string("appliOpen ") + name);
        return 7;
    }
    void appliInput(uint32_t, uint32_t, uint32_t*, char*) override { log.push_back("appliInput"); }
    void appliOutput(uint32_t stream, uint32_t count, uint32_t* actual, const char*) override {
        log.push_back("appliOutput " + std::to_string(stream));
        *actual = count;
    }
    uint32_t appliClose(uint32_t) override { return 0; }
    void doString(const char* text) override { log.push_back(std::string("doString ") + text); }
    void modeChange(uint32_t mode, uint32_t breakpoint) override {
        log.push_back("modeChange " + std::to_string(mode) + " " + std::to_string(breakpoint));
    }
    void reset(uint32_t) override {}
    void cycleTick() override {}
    void killInterface() override { log.push_back("killInterface"); }
    uint32_t bypass(uint32_t, const char*, uint32_t, char*) override { return 0; }
    uint32_t lookupSymbol(uint32_t, const char*, uint32_t, char*) override { return 1; }
    void refresh(uint32_t reason) override { log.push_back("refresh " + std::to_string(reason)); }

    // Every kind enabled.
    static const char* allEnabled() {
        static const char enable[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        return enable;
    }

    std::vector<std::string> log;
};

inline vuruvi::DoviReg_t regEntry(uint32_t number, uint16_t slice = 0) {
    vuruvi::DoviReg_t entry;
    entry.regNumber = number;
    entry.offset128 = slice;
    return entry;
}

inline uint64_t low64(const vuruvi::DoviReg_t& entry) {
    uint64_t value = 0;
    std::memcpy(&value, entry.bytes, sizeof(value));
    return value;
}

inline vuruvi::DoviAddrComplete_t at(uint32_t space, uint64_t address) {
    vuruvi::DoviAddrComplete_t where;
    where.location.spaceId = space;
    where.location.addr = address;
    return where;
}

} // namespace dovitest
