#pragma once
// A host of the platform library in a test: loads it as any host does, creates the broker and
// releases it at the end. Each test runs in its own process, so each gets a fresh library.

#include "host/HostSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host_test {

struct RecordedError {
    uint32_t severity;
    int32_t code;
    uint32_t parameterId;
    std::string message;
};

class ErrorRecorder : public host::HostInterface<vuruvi::DoviErrorCallback> {
public:
    void Error(uint32_t severity, int32_t code, uint32_t parameterId, const char* message) override {
        errors.push_back({severity, code, parameterId, message});
    }
    std::vector<RecordedError> errors;
};

// Counts the ends of the run the host is told of; messages are ignored.
class SimulationEvents : public host::HostInterface<vuruvi::DoviSimulationCallback> {
public:
    void simMessage(const char*) override {}
    void simShutdown() override { ++shutdowns; }
    void simKilled() override {}
    std::atomic<int> shutdowns{0};
};

// Hears mode changes of one target; everything else is ignored.
class ModeRecorder : public vuruvi::DoviCallbackObj {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    uint32_t appliOpen(const char*, const char*) override { return 0; }
    void appliInput(uint32_t, uint32_t, uint32_t*, char*) override {}
    void appliOutput(uint32_t, uint32_t, uint32_t*, const char*) override {}
    uint32_t appliClose(uint32_t) override { return 0; }
    void doString(const char*) override {}
    void modeChange(uint32_t mode, uint32_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        modes.push_back(mode);
    }
    void reset(uint32_t) override {}
    void cycleTick() override {}
    void killInterface() override {}
    uint32_t bypass(uint32_t, const char*, uint32_t, char*) override { return 0; }
    uint32_t lookupSymbol(uint32_t, const char*, uint32_t, char*) override { return 0; }
    void refresh(uint32_t) override {}

    std::vector<uint32_t> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return modes;
    }

private:
    std::mutex mutex;
    std::vector<uint32_t> modes;
};

class LibraryHost : public testing::Test {
protected:
    void SetUp() override {
        broker = library.createBroker();
        ASSERT_NE(broker, nullptr);
        factory = host::firstFactory(*broker);
        ASSERT_NE(factory, nullptr);
        infos = host::parameterInfos(*factory);
    }
    void TearDown() override {
        if (broker)
            broker->Release();
    }

    // Instantiates with the given settings, which must be known to the factory.
    vuruvi::DoviSimulation* instantiate(const std::vector<host::Setting>& settings = {}) {
        std::vector<vuruvi::DoviParameterValue_t> values;
        std::string error;
        EXPECT_TRUE(host::buildParameterValues(infos, settings, values, error)) << error;
        return factory->Instantiate(values.data(), &errors, &events, nullptr);
    }

    uint32_t parameterId(const char* name) const {
        for (const auto& info : infos)
            if (std::strcmp(info.name, name) == 0)
                return info.id;
        ADD_FAILURE() << name << " is not a parameter";
        return 0xFFFFFFFEu;
    }

    static inline host::Library library{TOVO_TEST_LIBRARY};
    vuruvi::DoviBroker* broker = nullptr;
    vuruvi::DoviSimulationFactory* factory = nullptr;
    std::vector<vuruvi::DoviParameterInfo_t> infos;
    ErrorRecorder errors;
    SimulationEvents events;
};

// Memory of the test platform's memory target, space 0.
inline vuruvi::DoviReturn_t writeBytes(vuruvi::Dovi& dovi, uint64_t address, const std::vector<uint8_t>& bytes) {
    vuruvi::DoviAddrComplete_t start{};
    start.location.spaceId = 0;
    start.location.addr = address;
    uint32_t written = 0;
    return dovi.DoviMemWrite(start, static_cast<uint32_t>(bytes.size()), 1, bytes.data(), &written, false);
}

inline vuruvi::DoviReturn_t readBytes(vuruvi::Dovi& dovi, uint64_t address, std::vector<uint8_t>& bytes) {
    vuruvi::DoviAddrComplete_t start{};
    start.location.spaceId = 0;
    start.location.addr = address;
    uint32_t read = 0;
    return dovi.DoviMemRead(start, static_cast<uint32_t>(bytes.size()), 1, bytes.data(), &read, false);
}

// Mode changes reach the controller asynchronously; polls for up to a second.
inline bool waitForMode(vuruvi::Dovi& dovi, uint32_t wanted) {
    for (int i = 0; i < 200; ++i) {
        uint32_t mode = 99;
        if (dovi.DoviExecGetMode(&mode) == vuruvi::DOVI_STATUS_OK && mode == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace host_test
