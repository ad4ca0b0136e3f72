// Applications and raw data loaded into the platform's instances through their Dovi interfaces.
#include "framework/viz/ExportedVirtualSubsystem.h"

#include "framework/component/GlobMatch.h"
#include "framework/component/StringUtils.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/MemorySpaces.h"
#include "framework/viz/ParameterConversions.h"
#include "framework/viz/SimulationEngine.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace viz {

namespace {

const char kId[] = "ExportedVirtualSubsystem";
const char kFile[] = "Framework/viz/VIZExportedVirtualSubsystem";

#define LOAD_TRACE(...) VIZ_TRACE(kId, kFile, __VA_ARGS__)

// A load that did not happen is reported and makes the run fail, so the host ends with an
// error status instead of having run without it.
template <class... Args>
void fail(SimulationEngine* engine, const char* id, const char* fmt, Args... args) {
    getGlobalReportHandler()->report_warning(id, kFile, __LINE__, fmt, args...);
    const int size = std::snprintf(nullptr, 0, fmt, args...);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        std::snprintf(&text[0], text.size() + 1, fmt, args...);
    if (engine)
        engine->recordRunFailure(std::string(id) + ": " + text);
}

constexpr uint32_t kChunk = 512;

} // namespace

vuruvi::Dovi* ExportedVirtualSubsystem::findDovi(const std::string& path) {
    auto entry = doviMap_.find(getPathPrefix() + path);
    if (entry == doviMap_.end() || !entry->second)
        return nullptr;
    return static_cast<vuruvi::Dovi*>(entry->second->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
}

std::vector<std::string> ExportedVirtualSubsystem::expandInstancePattern(const std::string& pattern) {
    std::vector<std::string> paths;
    if (pattern.find('*') == std::string::npos) {
        if (doviMap_.count(getPathPrefix() + pattern))
            paths.push_back(pattern);
        return paths;
    }
    for (uint32_t i = 0, n = getNumberOfTargetInfos(); i < n; ++i) {
        const zt::ComponentFactory::TargetEntry* entry = getTargetInfo(i);
        if (entry && entry->targetInfo && entry->targetInfo->executesSoftware &&
            zt::GlobStyleMatch(pattern, entry->instancePath) && doviMap_.count(getPathPrefix() + entry->instancePath))
            paths.push_back(entry->instancePath);
    }
    return paths;
}

void ExportedVirtualSubsystem::loadApplication(const std::string& pattern, const std::string& file) {
    if (!resetDone_) {
        pendingApplications_.push_back({pattern, file, {}});
        return;
    }
    const std::string subsystemName = getName();
    const char* name = subsystemName.c_str();
    LOAD_TRACE("loadApplication('%s.%s', '%s')", name, pattern.c_str(), file.c_str());
    const std::vector<std::string> paths = expandInstancePattern(pattern);
    if (paths.empty() && pattern != "*")
        fail(engine_, "target instance not found", "'%s.%s' (application: '%s')", name, pattern.c_str(), file.c_str());
    // Without an instance the application goes to the cores; a platform without one cannot take it.
    if (paths.empty() && pattern == "*")
        fail(engine_, "target instance not found", "no instance of '%s' runs software to load '%s' into", name,
             file.c_str());
    vuruvi::DoviReg_t pc;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (engine_->exitRequested())
            return;
        const char* path = paths[i].c_str();
        vuruvi::Dovi* dovi = findDovi(paths[i]);
        if (!dovi)
            return fail(engine_, "target instance not found", "'%s.%s' (application: '%s')", name, pattern.c_str(),
                        file.c_str());
        uint32_t count = 0;
        if (i == 0) {
            // A target that merely records the name would take a file that is not there.
            if (std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose); !in)
                return fail(engine_, "load application failed", "'%s': cannot open file", file.c_str());
            // Loaded once; the other instances start where the first one does.
            const std::string command = "LoadApp:" + file;
            char response[1024] = {};
            const vuruvi::DoviReturn_t status = dovi->DoviXfaceBypass(
                static_cast<uint32_t>(command.size() + 1), command.c_str(), sizeof(response), response);
            if (status != vuruvi::DOVI_STATUS_OK) {
                std::string error;
                readDoviErrorText(dovi, error);
                if (error.empty())
                    error = status == vuruvi::DOVI_STATUS_CmdNotSupported
                                ? "the instance does not load applications (only processor cores do)"
                                : "Unknown Error";
                return fail(engine_, "load application failed", "'%s' (instance '%s.%s'):\n%s", file.c_str(), name,
                            path, error.c_str());
            }
            LOAD_TRACE("loadApplication(): '%s' on '%s.%s' done", command.c_str(), name, path);
            if (paths.size() == 1)
                return;
            vuruvi::DoviTargetFeatures_t features;
            if (dovi->DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK)
                return fail(engine_, "load application failed", "'%s' (instance '%s.%s'): cannot retrieve PC register",
                            file.c_str(), name, path);
            pc.regNumber = features.nPCRegNum;
            if (dovi->DoviRegRead(1, &pc, &count, false) != vuruvi::DOVI_STATUS_OK || count != 1)
                return fail(engine_, "load application failed", "'%s' (instance '%s.%s'): cannot read PC", file.c_str(), name,
                            path);
        } else {
            if (dovi->DoviRegWrite(1, &pc, &count, false) != vuruvi::DOVI_STATUS_OK || count != 1)
                return fail(engine_, "load application failed", "'%s' (instance '%s.%s'): cannot write PC", file.c_str(), name,
                            path);
            uint64_t value = 0;
            std::memcpy(&value, pc.bytes, sizeof(value));
            LOAD_TRACE("loadApplication(): PC set to 0x%08llX on '%s.%s'", static_cast<unsigned long long>(value), name,
                       path);
        }
        engine_->notify_idle();
    }
}

void ExportedVirtualSubsystem::loadData(const std::string& pattern, const std::string& file,
                                        const std::string& address) {
    if (!resetDone_) {
        pendingData_.push_back({pattern, file, address});
        return;
    }
    const std::string subsystemName = getName();
    const char* name = subsystemName.c_str();
    const char* fileName = file.c_str();
    LOAD_TRACE("loadData('%s.%s', '%s', '%s')", name, pattern.c_str(), fileName, address.c_str());
    const std::vector<std::string> paths = expandInstancePattern(pattern);
    if (paths.empty()) {
        if (pattern != "*")
            fail(engine_, "target instance not found", "'%s.%s' (data: '%s')", name, pattern.c_str(), fileName);
        return;
    }
    const char* path = paths.front().c_str();
    vuruvi::Dovi* dovi = findDovi(paths.front());
    if (!dovi)
        return fail(engine_, "target instance not found", "'%s.%s' (data: '%s')", name, pattern.c_str(), fileName);
    vuruvi::DoviTargetFeatures_t features;
    if (dovi->DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK)
        return fail(engine_, "load data failed", "'%s': instance not found: '%s.%s'", fileName, name, path);
    if (features.nrMemSpaces == 0)
        return fail(engine_, "load data failed", "'%s': instance '%s.%s' has no memory", fileName, name, path);

    vuruvi::DoviAddrComplete_t start;
    const size_t colon = address.find(':');
    start.location.addr = static_cast<uint64_t>(zt::parseNumberText(address.c_str() + (colon == std::string::npos ? 0 : colon + 1)));
    if (colon != std::string::npos) {
        const std::string space = address.substr(0, colon);
        std::vector<vuruvi::DoviMemSpaceInfo_t> spaces(features.nrMemSpaces);
        uint32_t count = 0;
        if (dovi->DoviMemGetSpaces(0, features.nrMemSpaces, &count, spaces.data()) != vuruvi::DOVI_STATUS_OK)
            return fail(engine_, "load data failed", "'%s': instance '%s.%s' has no memory spaces", fileName, name, path);
        if (count != features.nrMemSpaces)
            return fail(engine_, "load data failed", "'%s': instance '%s.%s' reported %u memory spaces while %u was expected",
                        fileName, name, path, count, features.nrMemSpaces);
        const vuruvi::DoviMemSpaceInfo_t* found = findMemorySpace(spaces, space);
        if (!found)
            return fail(engine_, "load data failed", "'%s': instance '%s.%s': memory space not found: '%s'", fileName, name,
                        path, space.c_str());
        start.location.spaceId = found->memSpaceId;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(fileName, "rb"), &std::fclose);
    if (!in)
        return fail(engine_, "load data failed", "'%s': cannot open file", fileName);
    uint8_t buffer[kChunk];
    while (!engine_->exitRequested()) {
        const uint32_t got = static_cast<uint32_t>(std::fread(buffer, 1, kChunk, in.get()));
        if (got == 0)
            break;
        uint32_t written = 0;
        if (dovi->DoviMemWrite(start, got, 1, buffer, &written, false) != vuruvi::DOVI_STATUS_OK || written < got) {
            fail(engine_, "load data failed", "'%s': instance '%s.%s': error writing to memory at address 0x%08llX", fileName,
                 name, path, static_cast<unsigned long long>(start.location.addr));
            break;
        }
        engine_->notify_idle();
        start.location.addr += kChunk;
        if (got < kChunk)
            break;
    }
    in.reset();
    LOAD_TRACE("loadData(): DoviMemWrite on '%s.%s' done", name, pattern.c_str());
}

void ExportedVirtualSubsystem::loadPendingApplicationsAndData() {
    if (!resetDone_ || terminated_)
        return;
    LOAD_TRACE("loadPendingApplicationsAndData('%s')", getName().c_str());
    // Requests that the end of the simulation cut short are dropped with the rest.
    for (const LoadRequest& request : pendingApplications_) {
        if (engine_->exitRequested())
            break;
        loadApplication(request.pattern, request.file);
    }
    pendingApplications_.clear();
    for (const LoadRequest& request : pendingData_) {
        if (engine_->exitRequested())
            break;
        loadData(request.pattern, request.file, request.address);
    }
    pendingData_.clear();
}

} // namespace viz
