// Registration of subsystems, debug targets and exit-code traces with the engine.

#include "framework/component/Banner.h"
#include "framework/component/EnvironmentVariables.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngine.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace viz {

namespace {

const char kId[] = "SimulationEngine";
const char kFile[] = "Framework/viz/VIZSimulationEngine";
const char kExitCodeSource[] = "ArchMsg.Error.exit_code";

#define ENGINE_TRACE(...) VIZ_TRACE(kId, kFile, __VA_ARGS__)
#define ENGINE_ERROR(...) ::viz::getGlobalReportHandler()->report_error(kId, kFile, __LINE__, __VA_ARGS__)

void printBanner() {
    using Env = QZEnvironmentVariables;
    if (Env::is_env_present("QZ_VIZ_DISABLE_BANNER"))
        return;
    if (Env::is_env_present("QZ_VIZ_PRINT_VALIDATION_PLATFORM_BANNER"))
        std::cout << zt::validationBanner("Tovo4_RD_Halvard", zt::versionText(), true, zt::buildDate()) << std::endl;
    else
        std::cout << "\n" << zt::productBanner() << std::endl;
}

// Index of a field of the wanted kind; -1 when missing, -2 when of another kind.
int32_t findField(const Zub::v1::EventClass& eventClass, const char* name, uint32_t kind) {
    int32_t index = eventClass.getFieldIndex(name);
    if (index < 0 || static_cast<uint32_t>(index) == 0xFFFFFFFFu)
        return -1;
    const Zub::v1::EventFieldType* field = eventClass.getField(static_cast<uint32_t>(index));
    return field && field->getType() == kind ? index : -2;
}

} // namespace

void SimulationEngine::registerSubsystem(ExportedVirtualSubsystem* subsystem) {
    if (!subsystem)
        return;
    const std::string& name = subsystem->getName();
    ENGINE_TRACE("registerSubsystem(): evsPtr->getName()='%s'", name.c_str());
    viz_report_handler_if* reports = getGlobalReportHandler();
    if (subsystemsByName_.count(name)) {
        reports->report_error("EVS already exists", kFile, __LINE__, "'%s'", name.c_str());
        return;
    }
    if (singleEvs_ && !subsystemOrder_.empty()) {
        reports->report_error(
            "EVS already exists", kFile, __LINE__,
            "viz::viz_set_single_evs() called but multiple EVSes are attempting to be registered.(%s)", name.c_str());
        return;
    }
    if (subsystemOrder_.empty())
        printBanner();
    subsystemsByName_[name] = subsystem;
    subsystemOrder_.push_back(subsystem);

    uint32_t count = subsystem->getNumberOfTargetInfos();
    for (uint32_t i = 0; i < count; ++i) {
        const zt::ComponentFactory::TargetEntry* entry = subsystem->getTargetInfo(i);
        if (!entry || !entry->targetInfo)
            continue;
        auto record = std::make_unique<vuruvi::DoviTargetInfo_t>(*entry->targetInfo);
        std::string instanceName =
            entry->instancePath.empty() ? name : subsystem->getPathPrefix() + entry->instancePath;
        vuruvi::setDoviText(record->instanceName, instanceName.c_str());
        vuruvi::setDoviText(record->systemName, getTargetDescriptionPrefix().c_str());
        registerTarget(std::move(record), nullptr, false);
    }
}

void SimulationEngine::unregisterSubsystem(ExportedVirtualSubsystem* subsystem) {
    if (!subsystem)
        return;
    ENGINE_TRACE("unregisterSubsystem(): evsPtr->getName()='%s'", subsystem->getName().c_str());
    end();
    auto it = subsystemsByName_.find(subsystem->getName());
    if (it == subsystemsByName_.end() || it->second != subsystem)
        return;
    subsystemsByName_.erase(it);
    subsystemOrder_.erase(std::find(subsystemOrder_.begin(), subsystemOrder_.end(), subsystem));
}

void SimulationEngine::registerTarget(std::unique_ptr<vuruvi::DoviTargetInfo_t> record, vuruvi::CAInterface* target,
                                      bool plugin) {
    if (!record)
        return;
    const std::string instanceName = record->instanceName;
    if (targetRecordsByName_.count(instanceName)) {
        // The first registration stays; this record is freed with the unique pointer.
        getGlobalReportHandler()->report_warning(instanceName.c_str(), kFile, __LINE__, "target already registered");
        return;
    }
    vuruvi::setDoviText(record->systemName, getTargetDescriptionPrefix().c_str());
    vuruvi::DoviTargetInfo_t* kept = record.get();
    {
        std::lock_guard<std::mutex> lock(targetTablesLock_);
        record->id = static_cast<uint32_t>(targetRecords_.size());
        targetRecords_.push_back(std::move(record));
        targetRecordsByName_[instanceName] = kept;
        targetIndex_[kept->id] = instanceName;
        if (target) {
            targetTable_[instanceName] = target;
            targetInterfaces_[target] = instanceName;
            if (plugin)
                pluginTargets_[instanceName] = target;
        }
    }
    ENGINE_TRACE("registerTarget(%p, %p): instanceName='%s', id=%u, targetName='%s', componentType='%s', version='%s'",
                 static_cast<void*>(kept), static_cast<void*>(target), kept->instanceName, kept->id, kept->targetName,
                 kept->componentType, kept->version);
}

void SimulationEngine::registerExitCodeTrace() {
    if (!traceManager_)
        return;
    auto* system = static_cast<Zub::v1::SystemTraceInterface*>(
        traceManager_->ObtainInterface(Zub::v1::SystemTraceInterface::IFNAME(), 0, nullptr));
    if (!system)
        return;
    uint32_t components = system->getNumberOfComponents();
    for (uint32_t i = 0; i < components; ++i) {
        const char* component = system->getComponentName(i);
        Zub::v1::ComponentTraceInterface* trace = system->getComponentTraceByIndex(i);
        if (!trace) {
            ENGINE_ERROR("registerExitCodeTrace(): cannot get ComponentTraceInterface of component %s", component);
            return;
        }
        uint32_t sources = trace->getNumberOfTraceSources();
        for (uint32_t j = 0; j < sources; ++j) {
            Zub::v1::TraceSource* source = trace->getTraceSource(j);
            if (!source || std::strcmp(source->getName(), kExitCodeSource) != 0)
                continue;
            Zub::v1::EventClass* eventClass = source->createEventClass(0xFFFFFFFFu);
            if (!eventClass) {
                ENGINE_ERROR("registerExitCodeTrace(): failed to create event class for trace source %s of component %s",
                             kExitCodeSource, component);
                return;
            }
            struct Required {
                const char* field;
                uint32_t kind;
                const char* typeText;
            };
            bool usable = true;
            for (const Required& required : {Required{"EXITCODE", zt::kFieldSigned, "an integer"},
                                             Required{"KIND", zt::kFieldText, "a string"}}) {
                int32_t found = findField(*eventClass, required.field, required.kind);
                if (found == -1)
                    ENGINE_TRACE("registerExitCodeTrace(): trace source %s of component %s field %s not present -> skipping\n",
                                 kExitCodeSource, component, required.field);
                else if (found == -2)
                    ENGINE_TRACE("registerExitCodeTrace(): trace source %s of component %s - %s is not %s type -> skipping\n",
                                 kExitCodeSource, component, required.field, required.typeText);
                if (found < 0) {
                    usable = false;
                    break;
                }
            }
            if (!usable)
                continue;
            exitCodeConsumers_.push_back(std::make_unique<ExitCodeConsumer>(ExitCodeConsumer{this, i}));
            ExitCodeConsumer* consumer = exitCodeConsumers_.back().get();
            if (eventClass->registerCallback(&SimulationEngine::exitCodeEvent, consumer) != 0) {
                ENGINE_ERROR("registerExitCodeTrace(): failed to register event class callback for trace source %s of component %s",
                             kExitCodeSource, component);
                return;
            }
            ENGINE_TRACE("registerExitCodeTrace(): registering exit code for component %s\n", component);
            exitCodeTraces_.emplace_back(eventClass, consumer);
        }
    }
}

void SimulationEngine::unregisterExitCodeTrace() {
    ENGINE_TRACE("unregisterExitCodeTrace()");
    while (!exitCodeTraces_.empty()) {
        auto [eventClass, consumer] = exitCodeTraces_.back();
        eventClass->unregisterCallback(&SimulationEngine::exitCodeEvent, consumer);
        exitCodeTraces_.pop_back();
    }
}

void SimulationEngine::exitCodeEvent(void* record, const Zub::v1::EventClass* eventClass, const uint8_t* data) {
    auto* consumer = static_cast<ExitCodeConsumer*>(record);
    // Text fields carry their length, terminating zero included, in the two bytes before them.
    auto text = [&](int32_t index) {
        const uint8_t* at = data + eventClass->getFieldOffset(static_cast<uint32_t>(index));
        const size_t length = at[-2] | (at[-1] << 8);
        return std::string(reinterpret_cast<const char*>(at), length ? length - 1 : 0);
    };
    const auto codeIndex = static_cast<uint32_t>(eventClass->getFieldIndex("EXITCODE"));
    const uint8_t* at = data + eventClass->getFieldOffset(codeIndex);
    const unsigned size = std::min<unsigned>(eventClass->getField(codeIndex)->getSize(), 8);
    uint64_t bits = 0;
    for (unsigned i = 0; i < size; ++i)
        bits |= uint64_t(at[i]) << (8 * i);
    if (size && size < 8 && (bits >> (8 * size - 1)) & 1)
        bits |= ~uint64_t(0) << (8 * size);
    int32_t reason = findField(*eventClass, "REASON", zt::kFieldText);
    SimulationEngine& engine = *consumer->engine;
    auto* system = static_cast<Zub::v1::SystemTraceInterface*>(
        engine.traceManager_->ObtainInterface(Zub::v1::SystemTraceInterface::IFNAME(), 0, nullptr));
    const char* component = system ? system->getComponentName(consumer->component) : nullptr;
    engine.exitCodeRecords_.push_back(ExitCodeRecord{static_cast<int32_t>(static_cast<int64_t>(bits)),
                                                     component ? component : "",
                                                     text(eventClass->getFieldIndex("KIND")),
                                                     reason >= 0 ? text(reason) : std::string()});
}

} // namespace viz
