// The engine's own Ostrel instance, the handlers it contributes, and Ostrel messages carried
// onto the simulation thread.
#include "framework/viz/SimulationEngine.h"

#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngineTrace.h"
#include "framework/viz/scheduler_mapping.h"

#include <sstream>
#include <vector>

namespace viz {

namespace {

using namespace ostrel::r0main;

const char kResourceGroupDescription[] =
    "Internal state of the simulation engine. This is mainly for debugging purposes and the interface may change "
    "any time.";

// Delivers its own copy of the message: the sender's buffer is gone by the time it runs. A
// message dropped after the end gets no answer.
class OstrelMessageAsyncEvent : public zt::AsyncEvent {
public:
    OstrelMessageAsyncEvent(OstrelInterface* target, std::vector<uint64_t> words)
        : target_(target), words_(std::move(words)) {}
    bool execute() override {
        try {
            target_->ostrelHandleMessage(words_.data(), words_.size());
        } catch (const OstrelErrorException& error) {
            // Nobody waits for this delivery: a failure must not end the simulation thread.
            getGlobalReportHandler()->report_warning("Ostrel message", engine_trace::kFile, __LINE__, "%s",
                                                     error.toString().c_str());
        }
        delete this;
        return false;
    }
    void reject() override { delete this; }

private:
    OstrelInterface* target_;
    std::vector<uint64_t> words_;
};

std::string threadIdText(std::thread::id id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

} // namespace

void SimulationEngine::createOstrelInstance() {
    ostrelGlobal_->setProxyInterface(this);
    ostrelInstance_ = std::make_unique<OstrelInstance>(ostrelGlobal_, "framework.SimulationEngine",
                                                       OSTREL_REGISTER_THROW);
    ostrelInstance_->setProperty("componentName", "viz::SimulationEngine");
    ostrelInstance_->setDefaultCaller(ostrelInstance_->nonThrowingCaller());
    OstrelInstanceAddOns& addOns = ostrelInstance_->getAddOns();
    OstrelInstanceEvent& events = addOns.createEventAddOn();

    ostrelSimulationTime_ = std::make_unique<OstrelInstanceSimulationTime>(ostrelInstance_.get(), &events);
    ostrelSimulationTime_->announceToGlobalInstance();
    ostrelSimulationTime_->setRunDelegate([this] {
        controller_->run();
        return E_ok;
    });
    ostrelSimulationTime_->setStopDelegate([this] {
        controller_->stop();
        return E_ok;
    });
    ostrelSimulationTime_->setGetDelegate(
        [this](uint64_t& ticks, uint64_t& tickHz, bool& running) { return getSimulationTime(ticks, tickHz, running); });

    ostrelSimulation_ = std::make_unique<OstrelInstanceSimulation>(ostrelInstance_.get());
    ostrelSimulation_->setEventHandler(&events);
    ostrelSimulation_->announceToGlobalInstance();
    ostrelSimulation_->setRequestShutdownDelegate([this] {
        quit();
        return E_ok;
    });
    ostrelSimulation_->setResetDelegate([this](const ResetOptions& options) { return simulationReset(options); });
    ostrelSimulation_->setGetInstantiationParameterInfoDelegate(
        [this](std::vector<ResourceInfo>& infos) { return getInstantiationParameterInfo(infos); });
    ostrelSimulation_->setParameterInfoCacheMode(OstrelInstanceSimulation::CACHE_NEXT);
    ostrelSimulation_->setSetInstantiationParameterValueDelegate(
        [this](const InstantiationParameterValue& value) { return setInstantiationParameterValue(value); });

    addOns.setDefaultResourceReadDelegate(
        [this](const ResourceInfo& resource, ResourceValue& value) { return readEngineResource(resource, value); });
    addOns.setDefaultResourceWriteDelegate([this](const ResourceInfo& resource, const ResourceValue& value) {
        return writeEngineResource(resource, value);
    });
    addOns.beginResourceGroup("Simulation", kResourceGroupDescription, kNoId);
    addOns.addStringRegister("ThreadIdSimulation",
                             "Thread id (as in std::this_thread::get_id() of the simulation thread.")
        .resource()
        .rwMode = "r";
    addOns.addStringRegister("ThreadIdResourceRd",
                             "Thread id (as in std::this_thread::get_id() of the thread which read this register. "
                             "This should be identical to ThreadIdSimulation.")
        .resource()
        .rwMode = "r";

    startOstrelServerIfAsked();

    if (checkpoint_) {
        OstrelInstanceCheckpoint& checkpoints = addOns.createCheckpointAddOn();
        checkpoints.setRestoreDelegate(
            [this](const std::string& directory) { return static_cast<int32_t>(restoreEngineCheckpoint(directory)); });
        checkpoints.setSaveDelegate(
            [this](const std::string& directory) { return static_cast<int32_t>(saveEngineCheckpoint(directory)); });
    }
}

int32_t SimulationEngine::simulationReset(const ResetOptions& options) {
    if (!options.allowPartialReset && !singleEvs_)
        return E_full_reset_not_supported;
    if (controller_->is_running())
        return E_simulation_running;
    resetAll();
    return E_ok;
}

int32_t SimulationEngine::getSimulationTime(uint64_t& ticks, uint64_t& tickHz, bool& running) {
    ticks = scheduler_ ? scheduler_->getCurrentTicks() : 0;
    tickHz = scheduler_ ? static_cast<uint64_t>(1.0 / scheduler_->getSecondsPerTick()) : 0;
    running = controller_->is_running();
    return E_ok;
}

int32_t SimulationEngine::getInstantiationParameterInfo(std::vector<ResourceInfo>& infos) {
    const std::vector<vuruvi::DoviParameterInfo_t> definitions = getParameterInfos();
    infos.assign(definitions.size(), ResourceInfo{});
    for (size_t i = 0; i < definitions.size(); ++i) {
        const vuruvi::DoviParameterInfo_t& definition = definitions[i];
        ResourceInfo& info = infos[i];
        info.rscId = 0;
        info.isParameter = true;
        info.name = definition.name;
        info.description = definition.description;
        switch (definition.dataType) {
        case vuruvi::DOVI_PARAM_STRING:
            info.type = "string";
            info.parameterInfo.defaultString = definition.defaultString;
            break;
        case vuruvi::DOVI_PARAM_BOOL:
            info.type = "numeric";
            info.bitWidth = 1;
            info.enums = {{OstrelValue::numberU64(0), "false", {}}, {OstrelValue::numberU64(1), "true", {}}};
            info.parameterInfo.defaultData = {static_cast<uint64_t>(definition.defaultValue)};
            break;
        case vuruvi::DOVI_PARAM_INT:
            info.type = "numeric";
            info.bitWidth = 64;
            info.parameterInfo.defaultData = {static_cast<uint64_t>(definition.defaultValue)};
            info.parameterInfo.min = {static_cast<uint64_t>(definition.minValue)};
            info.parameterInfo.max = {static_cast<uint64_t>(definition.maxValue)};
            break;
        case vuruvi::DOVI_PARAM_INVALID:
        case 0xFFFFFFFFu:
            getGlobalReportHandler()->report_warning("parameter error", engine_trace::kFile, __LINE__,
                                                     "\"%s\" has invalid parameter type", definition.name);
            break;
        default: break;
        }
    }
    return E_ok;
}

int32_t SimulationEngine::setInstantiationParameterValue(const InstantiationParameterValue& parameter) {
    if (parameter.value.getKind() == U64JSON_STRING) {
        setParameter(parameter.name, parameter.value.asString());
        return E_ok;
    }
    std::vector<uint64_t> words;
    try {
        words = parameter.value.asU64Array();
    } catch (const OstrelErrorException&) {
        return E_type_mismatch;
    }
    if (words.size() != 1)
        return E_data_size_error;
    setParameter(parameter.name, std::to_string(words[0]));
    return E_ok;
}

int32_t SimulationEngine::readEngineResource(const ResourceInfo& resource, ResourceValue& value) {
    if (resource.name == "ThreadIdSimulation")
        value.text = threadIdText(simulationThreadId_);
    else if (resource.name == "ThreadIdResourceRd")
        value.text = threadIdText(std::this_thread::get_id());
    else
        return E_unknown_resource_id;
    return E_ok;
}

int32_t SimulationEngine::writeEngineResource(const ResourceInfo& resource, const ResourceValue&) {
    if (resource.name == "ThreadIdSimulation" || resource.name == "ThreadIdResourceRd")
        return E_error_writing_read_only_resource;
    return E_unknown_resource_id;
}

OstrelErrorCode SimulationEngine::proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) {
    if (!target)
        return ostrel::r0main::E_ok;
    if (isSynchronousThread(std::this_thread::get_id()) || !proxyingEnabled_ || dsoSingleThreaded_)
        return target->ostrelHandleMessage(words, count);
    std::vector<uint64_t> copy;
    if (words && count) {
        // The header's length comes from the peer: never copy past what was received.
        const uint64_t length = messageLengthWords(words[0]);
        if ((words[0] >> 60) == 0xE && (length == 0 || length > count))
            return ostrel::r0main::E_u64json_encoding_error;
        copy.assign(words, words + length);
    }
    auto* event = new OstrelMessageAsyncEvent(target, std::move(copy));
    if (!postEvent(event)) {
        event->reject();
        return ostrel::r0main::E_ok;
    }
    if (scheduler_)
        scheduler_->addCallback(&schedulerCallback_);
    controller_->process_runnable();
    return ostrel::r0main::E_ok;
}

} // namespace viz
