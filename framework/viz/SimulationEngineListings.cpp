// Listings of the registered targets and the memory dumps written at the end of simulation.
#include "framework/viz/SimulationEngine.h"

#include "framework/component/StringUtils.h"
#include "framework/component/SyncPrimitives.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/MemorySpaces.h"
#include "framework/viz/scheduler_mapping.h"
#include "framework/viz/SimulationEngineTrace.h"

#include <cinttypes>
#include <sys/resource.h>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>

namespace viz {

using engine_trace::kFile;

namespace {

const std::string kSeparator = "#" + std::string(94, '-') + "\n";

const char* orTop(const char* instanceName) { return *instanceName ? instanceName : "<top level component>"; }

std::string format(const char* fmt, uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof(text), fmt, value);
    return text;
}

std::string memorySpaceLine(const vuruvi::DoviMemSpaceInfo_t& space, const vuruvi::DoviTargetFeatures_t& features) {
    std::string id = format("id=%" PRIu64, space.memSpaceId);
    if (space.dwarfMemSpaceId != 0xFFFFFFFFu)
        id += format(" DWARF=%" PRIu64, space.dwarfMemSpaceId);
    if (*features.canonicalMemoryDescription)
        id += std::string(" canonical(") + features.canonicalMemoryDescription + ")=" +
              format("%" PRIu64, space.canonicalMemoryNumber);
    std::string flags;
    for (auto [on, word] : {std::pair{space.isVirtualMemory, "virtual"}, std::pair{space.isProgramMemory, "program"},
                            std::pair{space.isCache, "cache"}})
        if (on)
            flags += (flags.empty() ? "" : " ") + std::string(word);
    static const char* const kEndian[] = {"arch defined", "little", "big"};
    const std::string endian = space.endianness < 3 ? kEndian[space.endianness] : "";
    const std::string invariance = space.invariance ? format("%" PRIu64 " byte", space.invariance) : "fixed";
    return std::string("## Memory space '") + space.memSpaceName + "' (" + id + ") [" +
           format("0x%" PRIX64, space.minAddress) + ".." + format("0x%" PRIX64, space.maxAddress) + "], " +
           std::to_string(space.bitsPerMau) + " bit MAU, " + flags + " , " + endian + " endian, " + invariance +
           " invariance: " + space.description + "\n";
}

// All memory spaces of a target; false when the call fails, with `reported` the count it gave.
bool readMemorySpaces(vuruvi::Dovi* dovi, uint32_t expected, std::vector<vuruvi::DoviMemSpaceInfo_t>& spaces,
                      uint32_t& reported) {
    spaces.assign(expected, {});
    reported = 0;
    return dovi->DoviMemGetSpaces(0, expected, &reported, spaces.data()) == vuruvi::DOVI_STATUS_OK;
}

} // namespace

void SimulationEngine::printListings() {
    auto print = [this](int which, std::ostream& out) {
        if (which == ListInstances)
            listInstances(out);
        else
            listMemorySpaces(out);
    };
    for (int which = 0; which < ListingCount; ++which) {
        const ListingRequest& request = listings_[which];
        if (!request.on)
            continue;
        if (request.file.empty()) {
            print(which, std::cout);
            std::cout.flush();
            continue;
        }
        std::ofstream out(request.file);
        if (!out) {
            getGlobalReportHandler()->report_error("list error", kFile, __LINE__, "file '%s' cannot be opened for writing\n",
                                                   request.file.c_str());
            continue;
        }
        print(which, out);
    }
}

void SimulationEngine::listInstances(std::ostream& out) {
    out << "# Instances:\n# Instance id: instance name (SW: y/n, component, type, version) : description\n"
        << kSeparator;
    for (const auto& record : targetRecords_)
        out << "# Instance " << std::right << std::setw(2) << record->id << ": " << std::left << std::setw(32)
            << orTop(record->instanceName) << " (SW: " << (record->executesSoftware ? "yes" : "no") << ","
            << record->targetName << "," << record->componentType << "," << record->version << ") : "
            << record->description << "\n";
    out << kSeparator;
}

void SimulationEngine::listMemorySpaces(std::ostream& out) {
    out << "## Memory space 'name' (id, DWARF id, canonical id) [minAddress..maxAdress], MAU in bits, flags, "
           "endianness : description\n"
        << kSeparator;
    for (const auto& record : targetRecords_) {
        vuruvi::Dovi* dovi = GetTarget(record->id);
        if (!dovi)
            continue;
        auto fail = [&] {
            getGlobalReportHandler()->report_error("list memory error", kFile, __LINE__,
                                                   "Fatal error: Failed to get memory info from instance '%s'",
                                                   record->instanceName);
        };
        vuruvi::DoviTargetFeatures_t features;
        if (dovi->DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK)
            return fail();
        if (features.nrMemSpaces == 0)
            continue;
        std::vector<vuruvi::DoviMemSpaceInfo_t> spaces;
        uint32_t reported = 0;
        if (!readMemorySpaces(dovi, features.nrMemSpaces, spaces, reported))
            return fail();
        if (reported != features.nrMemSpaces) {
            getGlobalReportHandler()->report_error(
                "list memory error", kFile, __LINE__,
                "Fatal error: Failed to get memory info from instance '%s': DoviMemGetSpaces() reported '%u' memory "
                "spaces while '%u' is expected \n",
                record->instanceName, reported, features.nrMemSpaces);
            return;
        }
        out << "# Instance " << orTop(record->instanceName) << "\n";
        for (const vuruvi::DoviMemSpaceInfo_t& space : spaces)
            out << memorySpaceLine(space, features);
    }
    out << kSeparator;
}

void SimulationEngine::printStatistics() {
    ENGINE_TRACE("printStatistics(): m_statEnabled=%s", engine_trace::yesNo(statEnabled_));
    if (!statEnabled_ || instantiationFailed_)
        return;
    statEnabled_ = false;
    zt::ProcessTimes times;
    zt::getProcessTimes(times);
    const double simulated = scheduler_ ? scheduler_->getCurrentTime() : 0.0;
    const double user = (times.userMicroseconds - statStartUserUs_) / 1e6;
    const double kernel = (times.kernelMicroseconds - statStartKernelUs_) / 1e6;
    const double wall = wallSecondsSinceStart();
    std::string report = "\n--- " + name_ + " statistics: " +
                         std::string(name_.size() < 62 ? 62 - name_.size() : 0, '-') + "\n";
    char line[160];
    for (auto [label, seconds] : {std::pair{"Simulated time", simulated}, std::pair{"User time", user},
                                  std::pair{"System time", kernel}, std::pair{"Wall time", wall}}) {
        std::snprintf(line, sizeof(line), "%-40s: %.6fs\n", label, seconds);
        report += line;
    }
    if (performanceIndexEnabled_) {
        std::snprintf(line, sizeof(line), "%-40s: %.2f\n", "Performance index", wall > 0 ? simulated / wall : 0.0);
        report += line;
    }
    // Peak resident set; the closest this host has to a peak working set.
    struct rusage usage = {};
    const unsigned long long peak = getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss * 1024ull : 0;
    std::snprintf(line, sizeof(line), "%-40s: 0x%llx bytes ( %.3f GB )\n", "Memory highwater mark", peak,
                  static_cast<double>(static_cast<float>(peak) / static_cast<float>(1u << 30)));
    report += line;
    report += std::string(79, '-') + "\n";
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
}

void SimulationEngine::dumpMemory() {
    for (const DumpRequest& request : dumpRequests_)
        dumpOne(request);
}

void SimulationEngine::dumpOne(DumpRequest request) {
    auto warn = [](const char* fmt, auto... args) {
        getGlobalReportHandler()->report_warning("memory dump error", kFile, __LINE__, fmt, args...);
    };
    if (request.instance.empty()) {
        const uint32_t cores = countSoftwareTargets();
        if (cores != 1)
            return warn(cores == 0 ? "--dump: model has no core"
                                   : "--dump: model has multiple cores. Specify exact instance INST=SPEC to dump "
                                     "memory\n");
        for (const auto& record : targetRecords_)
            if (record->executesSoftware)
                request.instance = record->instanceName;
    } else if (singleEvs_ && subsystemOrder_.size() == 1) {
        request.instance = subsystemOrder_.front()->getName() + "." + request.instance;
    }
    const char* instance = request.instance.c_str();
    const char* file = request.file.c_str();
    auto target = targetTable_.find(request.instance);
    if (target == targetTable_.end() || !target->second)
        return warn("target instance '%s' not found", instance);
    // Creates or empties the file even when nothing can be read into it.
    if (!std::ofstream(request.file))
        getGlobalReportHandler()->report_error("memory dump error", kFile, __LINE__,
                                               "file '%s' cannot be opened for writing\n", file);
    auto* dovi = static_cast<vuruvi::Dovi*>(target->second->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
    vuruvi::DoviTargetFeatures_t features;
    if (!dovi || dovi->DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK)
        return warn("Failed to get target features from instance '%s'", instance);
    if (features.nrMemSpaces == 0)
        return warn("'%s': instance does not have any memory\n", instance);
    std::vector<vuruvi::DoviMemSpaceInfo_t> spaces;
    uint32_t reported = 0;
    if (!readMemorySpaces(dovi, features.nrMemSpaces, spaces, reported))
        return warn("No memory space for instance '%s'", instance);
    if (reported != features.nrMemSpaces)
        return warn("Failed to dump memory from instance '%s': DoviMemGetSpaces() reported '%u' memory spaces while "
                    "'%u' is expected \n",
                    instance, reported, features.nrMemSpaces);
    uint32_t spaceId = 0;
    if (!request.memorySpace.empty()) {
        const vuruvi::DoviMemSpaceInfo_t* chosen = findMemorySpace(spaces, request.memorySpace);
        if (!chosen)
            return warn("Failed to dump memory from instance '%s': memory space '%s' is not found\n", instance,
                        request.memorySpace.c_str());
        spaceId = chosen->memSpaceId;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file, "wb"), &std::fclose);
    if (!out)
        return warn("Cannot open file '%s' to dump memory from instance '%s'\n", file, instance);
    uint8_t buffer[4096];
    for (uint64_t done = 0; done < request.size;) {
        vuruvi::DoviAddrComplete_t start;
        start.location.spaceId = spaceId;
        start.location.addr = request.address + done;
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(sizeof(buffer), request.size - done));
        uint32_t got = 0;
        if (dovi->DoviMemRead(start, want, 1, buffer, &got, false) != vuruvi::DOVI_STATUS_OK || got == 0)
            return warn("Failed to dump memory from instance '%s'", instance);
        got = std::min(got, want);
        if (std::fwrite(buffer, 1, got, out.get()) != got)
            return warn("Failed to write memory dump to file '%s':\n", file);
        done += got;
    }
}

} // namespace viz
