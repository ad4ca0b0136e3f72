// Checkpoints of the whole simulation: every target with a checkpoint interface, then the engine.
#include "framework/viz/SimulationEngine.h"

#include "framework/component/ComponentFactory.h"
#include "framework/viz/SimulationEngineTrace.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace viz {

using engine_trace::kFile;

namespace {

constexpr uint32_t kOk = 0;
constexpr uint32_t kErrorSavingCheckpoint = 0xE151;
constexpr uint32_t kErrorRestoringCheckpoint = 0xE152;

const char kEngineObject[] = "SIMULATIONENGINE";

// An object name becomes the start of a file name inside the directory: it must not lead out.
bool staysInDirectory(const std::string& objectName) {
    return !objectName.empty() && objectName.find('/') == std::string::npos && objectName != "." &&
           objectName != "..";
}

struct Texts {
    const char* id;
    const char* target;
    const char* engine;
};
const Texts kSaveTexts{"save command failed", "Target %s checkpoint did not save correctly.\n",
                       "Simulation engine checkpoint did not save correctly.\n"};
const Texts kRestoreTexts{"restore command failed", "Target %s checkpoint did not restore correctly.\n",
                          "Simulation engine checkpoint did not restore correctly.\n"};

// The stream interface closes its files when it goes, before the next object begins. On
// failure `reason` holds what the object said about it.
bool runCheckpoint(cp::CheckpointInterface* checkpoint, const std::string& directory, const std::string& object,
                   bool saving, std::string& reason) {
    cp::MessageCollector messages;
    VIZStreamInterface streams(directory, object);
    bool ok = false;
    try {
        ok = saving ? checkpoint->save(&streams) : checkpoint->restore(&streams);
    } catch (const std::exception& e) {
        // An object's own fault (a raw stream cut short) fails that object, not the process.
        messages.add(std::string("Error: ") + e.what());
    }
    reason = messages.text("no reason given");
    return ok;
}

bool runCheckpoint(cp::CheckpointInterface* checkpoint, const std::string& directory, const std::string& object,
                   bool saving) {
    std::string reason;
    return runCheckpoint(checkpoint, directory, object, saving, reason);
}

} // namespace

bool SimulationEngine::checkCheckpointDirectory(const std::string& directory, bool saving, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    if (directory.empty()) {
        error = "no checkpoint directory given";
        return false;
    }
    if (saving && !fs::exists(directory, code))
        fs::create_directories(directory, code);
    if (!fs::is_directory(directory, code)) {
        const bool file = !saving && fs::exists(directory, code);
        error = "checkpoint directory '" + directory + "' " +
                (saving ? "cannot be created" : file ? "is not a directory" : "does not exist");
        return false;
    }
    if (::access(directory.c_str(), (saving ? W_OK : R_OK) | X_OK) != 0) {
        error = "checkpoint directory '" + directory + "' cannot be " + (saving ? "written" : "read");
        return false;
    }
    return true;
}

void SimulationEngine::saveCheckpoint() { walkCheckpoint(checkpointSaveDirectory_, true); }

void SimulationEngine::restoreCheckpoint() { walkCheckpoint(checkpointRestoreDirectory_, false); }

void SimulationEngine::ensureCheckpointObject() {
    // The host's Dovi simulation exists only once it instantiated the platform, after the
    // engine was built.
    if (checkpoint_)
        return;
    if (vuruvi::CAInterface* simulation = zt::obtainComponentInterface(
            &context_.interfaceRegistry(), "doviSimulation", "vuruvi.DoviSimulation2", 0, nullptr, nullptr)) {
        checkpoint_ = std::make_unique<VIZSimulationEngineCP>(simulation, this);
        doviSimulationRegistry_.RegisterInterface("CheckpointInterface0", 0, checkpoint_.get());
    }
}

void SimulationEngine::walkCheckpoint(const std::string& directory, bool saving) {
    if (directory.empty())
        return;
    ensureCheckpointObject();
    const Texts& texts = saving ? kSaveTexts : kRestoreTexts;
    const std::string failed =
        std::string("checkpoint ") + (saving ? "save into '" : "restore from '") + directory + "' failed: ";
    std::string error;
    if (!checkCheckpointDirectory(directory, saving, error)) {
        getGlobalReportHandler()->report_warning(texts.id, kFile, __LINE__, "%s", error.c_str());
        recordRunFailure(failed + error);
        if (!saving)
            quit();
        return;
    }
    ENGINE_TRACE("%s('%s')", saving ? "saveCheckpoint" : "restoreCheckpoint", directory.c_str());
    // Every object is tried and each failure named with its reason; a simulation that could
    // not be restored whole does not run.
    bool complete = true;
    auto fail = [&](const std::string& object, const std::string& reason) {
        complete = false;
        recordRunFailure(failed + object + ": " + reason);
    };
    for (const auto& record : targetRecords_) {
        vuruvi::Dovi* target = GetTarget(record->id);
        auto* checkpoint = target ? static_cast<cp::CheckpointInterface*>(
                                        target->ObtainInterface(cp::CheckpointInterface::IFNAME(), 0, nullptr))
                                  : nullptr;
        if (!checkpoint)
            continue;
        std::string reason = "its name cannot be a file name";
        if (staysInDirectory(record->instanceName) &&
            runCheckpoint(checkpoint, directory, record->instanceName, saving, reason))
            continue;
        getGlobalReportHandler()->report_warning(texts.id, kFile, __LINE__, (std::string(texts.target) + "%s\n").c_str(),
                                                 record->instanceName, reason.c_str());
        fail(std::string("target '") + record->instanceName + "'", reason);
    }
    // The engine's own object is what its Dovi simulation answers as its checkpoint interface.
    std::string reason;
    if (checkpoint_ && !runCheckpoint(checkpoint_.get(), directory, kEngineObject, saving, reason)) {
        getGlobalReportHandler()->report_warning(texts.id, kFile, __LINE__, "%s%s\n", texts.engine, reason.c_str());
        fail("the simulation engine", reason);
    }
    if (!complete && !saving)
        quit();
}

uint32_t SimulationEngine::saveEngineCheckpoint(const std::string& directory) {
    return engineCheckpoint(directory, true);
}

uint32_t SimulationEngine::restoreEngineCheckpoint(const std::string& directory) {
    return engineCheckpoint(directory, false);
}

uint32_t SimulationEngine::engineCheckpoint(const std::string& directory, bool saving) {
    ensureCheckpointObject();
    if (!checkpoint_)
        return kOk;
    const Texts& texts = saving ? kSaveTexts : kRestoreTexts;
    std::string error;
    if (!checkCheckpointDirectory(directory, saving, error) ||
        !runCheckpoint(checkpoint_.get(), directory, kEngineObject, saving)) {
        getGlobalReportHandler()->report_warning(texts.id, kFile, __LINE__, "%s", texts.engine);
        return saving ? kErrorSavingCheckpoint : kErrorRestoringCheckpoint;
    }
    return kOk;
}

} // namespace viz
