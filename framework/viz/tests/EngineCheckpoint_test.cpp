// Whole-simulation checkpoints over fake targets, and the checks of a directory from outside.
#include "framework/viz/tests/EngineTestSupport.h"

#include "framework/component/CheckpointInterface.h"

#include <string>
#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

int sc_main(int, char**) { return 0; }

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Saves its state into the stream "state" and reads it back; `fail` makes both report failure.
class StateCheckpoint : public cp::CheckpointInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    bool save(cp::StreamInterface* streams) override {
        std::stringstream content(state);
        return !fail && streams->writeStream("state", content);
    }
    bool restore(cp::StreamInterface* streams) override {
        std::stringstream content;
        if (fail || !streams->readStream("state", content))
            return false;
        state = content.str();
        return true;
    }
    std::string state;
    bool fail = false;
};

class CheckpointTarget : public vuruvi::DoviAllUnsupported {
public:
    explicit CheckpointTarget(bool withCheckpoint) : withCheckpoint_(withCheckpoint) {}
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        if (std::string(name) == vuruvi::Dovi::IFNAME())
            return this;
        if (withCheckpoint_ && std::string(name) == cp::CheckpointInterface::IFNAME())
            return &checkpoint;
        return nullptr;
    }
    StateCheckpoint checkpoint;

private:
    bool withCheckpoint_;
};

// Made before the engine, so that they outlive it.
struct Targets {
    CheckpointTarget cpu{true};
    CheckpointTarget uart{false};
    CheckpointTarget escaping{true};
};
Targets& targets() {
    static Targets all;
    return all;
}

std::unique_ptr<vuruvi::DoviTargetInfo_t> record(const char* instance) {
    return std::make_unique<vuruvi::DoviTargetInfo_t>(0, "T", instance, "", "", "", 0, false, 0, "", 0, "", false);
}

class EngineCheckpoint : public testing::Test {
protected:
    void SetUp() override {
        engine = engine_test::startEngine();
        engine->registerTarget(record("top.cpu"), &all.cpu, false);
        engine->registerTarget(record("top.uart"), &all.uart, false);
        fs::remove_all(directory);
    }
    std::string walk(bool saving) {
        testing::internal::CaptureStdout();
        if (saving) {
            engine->setCheckpointSaveDirectory(directory);
            engine->saveCheckpoint();
        } else {
            engine->setCheckpointRestoreDirectory(directory);
            engine->restoreCheckpoint();
        }
        return testing::internal::GetCapturedStdout();
    }
    Targets& all = targets();
    viz::SimulationEngine* engine = nullptr;
    const std::string directory = testing::TempDir() + "checkpoint_" + std::to_string(::getpid()) + "/new";
};

TEST_F(EngineCheckpoint, TargetsWithACheckpointSaveIntoTheirOwnFilesAndRestoreFromThem) {
    all.cpu.checkpoint.state = "pc=0x80";
    EXPECT_EQ(walk(true), "");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(directory), {}),
              std::vector<fs::path>{fs::path(directory) / "top.cpu-state"});
    all.cpu.checkpoint.state.clear();
    EXPECT_EQ(walk(false), "");
    EXPECT_EQ(all.cpu.checkpoint.state, "pc=0x80");
}

TEST_F(EngineCheckpoint, AFailingTargetIsNamedOnceAndTheWalkGoesOn) {
    engine->registerTarget(record("top.gpu"), &all.escaping, false);
    all.cpu.checkpoint.fail = true;
    const std::string reports = walk(true);
    EXPECT_THAT(reports, HasSubstr("Target top.cpu checkpoint did not save correctly."));
    EXPECT_THAT(reports, testing::Not(HasSubstr("top.gpu")));
    EXPECT_TRUE(fs::exists(fs::path(directory) / "top.gpu-state"));
}

TEST_F(EngineCheckpoint, AnInstanceNameNeverLeadsOutOfTheDirectory) {
    engine->registerTarget(record("../../outside"), &all.escaping, false);
    EXPECT_THAT(walk(true), HasSubstr("Target ../../outside checkpoint did not save correctly."));
    EXPECT_FALSE(fs::exists(fs::path(directory) / "../../outside-state"));
}

TEST_F(EngineCheckpoint, ADirectoryFromOutsideIsCreatedForSavingOrRefused) {
    const std::string file = testing::TempDir() + "checkpoint-file_" + std::to_string(::getpid());
    std::ofstream(file) << "x";
    struct Case {
        std::string directory;
        bool saving;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {directory + "/deeper", true, nullptr},
        {directory + "/absent", false, "does not exist"},
        {file, true, "cannot be created"},
        {file, false, "is not a directory"},
        {"/proc/checkpoint", true, "cannot be created"},
        {"", true, "no checkpoint directory given"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(viz::SimulationEngine::checkCheckpointDirectory(c.directory, c.saving, error), !c.error)
            << c.directory;
        if (c.error) {
            EXPECT_THAT(error, HasSubstr(c.error)) << c.directory;
        }
    }
    EXPECT_TRUE(fs::is_directory(directory + "/deeper"));
}

TEST_F(EngineCheckpoint, WithoutADirectoryNothingIsWritten) {
    engine->setCheckpointSaveDirectory("");
    engine->saveCheckpoint();
    EXPECT_FALSE(fs::exists(directory));
}

} // namespace
