// Listings of the registered targets and the memory dumps written at the end of simulation.
#include "framework/viz/SimulationEngine.h"

#include "framework/component/StringUtils.h"
#include "framework/component/SyncPrimitives.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/MemorySpaces.h"
#include "framework/viz/scheduler_mapping.h"
#include "framework/viz/SimulationEngineTrace.h"

#include <algorithm>
#include <cinttypes>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <tuple>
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

template <class... Args>
void registerError(int line, const char* fmt, Args... args) {
    getGlobalReportHandler()->report_error("list register error", kFile, line, fmt, args...);
}

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool sameGroup(const vuruvi::DoviRegGroup_t& a, const vuruvi::DoviRegGroup_t& b) {
    return a.groupID == b.groupID && sameText(a.name, b.name) && a.numRegsInGroup == b.numRegsInGroup &&
           sameText(a.description, b.description) && a.groupFlag == b.groupFlag;
}

// Symbol tables are compared by their texts: a target may hand out a fresh array per call.
bool sameSymbols(const vuruvi::DoviRegInfo_t& a, const vuruvi::DoviRegInfo_t& b) {
    if (a.numSymbols != b.numSymbols || !a.symbols != !b.symbols)
        return false;
    for (uint32_t i = 0; a.symbols && i < a.numSymbols; ++i)
        if (!a.symbols[i] != !b.symbols[i] || (a.symbols[i] && !sameText(a.symbols[i], b.symbols[i])))
            return false;
    return true;
}

bool sameRegister(const vuruvi::DoviRegInfo_t& a, const vuruvi::DoviRegInfo_t& b) {
    auto numbers = [](const vuruvi::DoviRegInfo_t& r) {
        return std::make_tuple(r.regNumber, r.bitsWide, r.hasSideEffects, r.details.type, r.details.count,
                               r.display, r.lsbOffset, r.dwarfIndex, r.isProfiled, r.isPipeStageField, r.threadID,
                               r.attribute, r.canonicalRegisterNumber);
    };
    return numbers(a) == numbers(b) && sameText(a.name, b.name) && sameText(a.description, b.description) &&
           sameText(a.fpFormat, b.fpFormat) && sameSymbols(a, b);
}

const char* access(uint32_t attribute) {
    switch (attribute) {
    case vuruvi::DOVI_REG_WRITE_ONLY:
    case vuruvi::DOVI_REG_WRITE_ONLY_RESTRICTED:
        return "WO";
    case vuruvi::DOVI_REG_READ_ONLY:
    case vuruvi::DOVI_REG_READ_ONLY_RESTRICTED:
        return "RO";
    default:
        return "RW";
    }
}

const char* const kMapFailed = "Failed to get register map info from instance '%s'";

// Asks for one record more than expected, so that one surplus record still fits. A count
// beyond what was asked for is reported but only what fits is kept. False when the call fails.
template <class Record, class Read>
bool readAll(std::vector<Record>& records, uint32_t expected, const char* instance, Read read, const char* failed,
             const char* miscounted) {
    records.assign(size_t(expected) + 1, Record{});
    uint32_t returned = 0;
    if (read(expected + 1, &returned, records.data()) != vuruvi::DOVI_STATUS_OK) {
        registerError(__LINE__, failed, instance);
        return false;
    }
    if (returned != expected)
        registerError(__LINE__, miscounted, instance, returned, expected);
    records.resize(std::min<size_t>(returned, records.size()));
    return true;
}

// Re-reads every record alone and reports each failure and each record that differs from the
// bulk answer; the listing goes on either way.
template <class Record, class ReadOne, class Same, class Call>
void checkOneByOne(const std::vector<Record>& bulk, ReadOne readOne, Same same, Call call, const char* records) {
    for (uint32_t i = 0; i < bulk.size(); ++i) {
        Record single;
        uint32_t one = 0;
        const vuruvi::DoviReturn_t status = readOne(i, &one, &single);
        if (status != vuruvi::DOVI_STATUS_OK)
            registerError(__LINE__, "%s failed status %d\n", call(i).c_str(), status);
        else if (!same(single, bulk[i]))
            registerError(__LINE__, "%s is inconsistent with getting all %s at once\n", call(i).c_str(), records);
    }
}

} // namespace

void SimulationEngine::printListings() {
    auto print = [this](int which, std::ostream& out) {
        if (which == ListInstances)
            listInstances(out);
        else if (which == ListMemorySpaces)
            listMemorySpaces(out);
        else
            listRegisters(out);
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

void SimulationEngine::listRegisters(std::ostream& out) {
    out << kSeparator;
    for (const auto& record : targetRecords_) {
        const char* instance = record->instanceName;
        out << "# Instance " << orTop(instance) << " (" << record->targetName << ")\n";
        vuruvi::Dovi* dovi = GetTarget(record->id);
        if (!dovi)
            continue;
        vuruvi::DoviTargetFeatures_t features;
        if (dovi->DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK)
            return registerError(__LINE__, "Failed to get register info from instance '%s'\n", instance);
        const uint32_t expected = features.nrRegisterGroups;
        out << "## targetFeatures.nrRegisterGroups=" << expected << "\n";
        std::vector<vuruvi::DoviRegGroup_t> groups;
        const bool read = readAll(
            groups, expected, instance,
            [&](uint32_t desired, uint32_t* returned, vuruvi::DoviRegGroup_t* records) {
                return dovi->DoviRegGetGroups(0, desired, returned, records);
            },
            "Failed to get register group info from instance '%s'\n",
            "Failed to get register group info from instance '%s': DoviRegGetGroups() reported '%u' register groups "
            "while '%u' is expected \n");
        if (!read)
            return;
        uint32_t total = 0;
        for (const vuruvi::DoviRegGroup_t& group : groups)
            total += group.numRegsInGroup;
        if (registerCheck_)
            checkOneByOne(
                groups, [&](uint32_t i, uint32_t* one, vuruvi::DoviRegGroup_t* single) {
                    return dovi->DoviRegGetGroups(i, 1, one, single);
                },
                &sameGroup, [](uint32_t i) { return "DoviRegGetGroups(index=" + std::to_string(int(i)) + ", 1)"; },
                "groups");
        out << "## All registers (groupId=DOVI_REG_ALLGROUPS, numRegs=" << total << ")\n";
        listRegisterGroup(0xFFFFFFFFu, total, dovi, instance, out);
        for (const vuruvi::DoviRegGroup_t& group : groups) {
            out << "## Register Group '" << group.name << "' (groupID=" << group.groupID
                << ", numRegs=" << group.numRegsInGroup << ", isPseudo=" << (group.groupFlag ? "1" : "0")
                << ", description='" << group.description << "')\n";
            listRegisterGroup(group.groupID, group.numRegsInGroup, dovi, instance, out);
        }
    }
    out << kSeparator;
}

void SimulationEngine::listRegisterGroup(uint32_t groupId, uint32_t count, vuruvi::Dovi* dovi, const char* instance,
                                         std::ostream& out) {
    std::vector<vuruvi::DoviRegInfo_t> registers;
    const bool read = readAll(
        registers, count, instance,
        [&](uint32_t desired, uint32_t* returned, vuruvi::DoviRegInfo_t* records) {
            return dovi->DoviRegGetMap(groupId, 0, desired, returned, records);
        },
        kMapFailed,
        "Failed to get register map info from instance '%s': DoviRegGetMap() reported '%u' registers while '%u' is "
        "expected \n");
    if (!read)
        return;
    if (groupId == 0xFFFFFFFFu) {
        allRegisters_ = registers;
        printedCompoundParts_.clear();
    }
    if (registerCheck_)
        checkOneByOne(
            registers, [&](uint32_t i, uint32_t* one, vuruvi::DoviRegInfo_t* single) {
                return dovi->DoviRegGetMap(groupId, i, 1, one, single);
            },
            &sameRegister,
            [groupId](uint32_t i) {
                return "DoviRegGetMap(groupID=" + std::to_string(int(groupId)) + ", index=" + std::to_string(int(i)) +
                       ", 1)";
            },
            "reg infos");
    for (const vuruvi::DoviRegInfo_t& reg : registers)
        printRegister(reg, "", dovi, instance, out);
}

void SimulationEngine::printRegister(const vuruvi::DoviRegInfo_t& reg, const std::string& indent, vuruvi::Dovi* dovi,
                                     const char* instance, std::ostream& out) {
    if (indent.empty() && printedCompoundParts_.count(reg.regNumber))
        return;
    const int nameWidth = 30 - static_cast<int>(indent.size());
    char line[256];
    std::snprintf(line, sizeof(line), "%4uid, %3ubit, %s, %3ulsb, %s) ", reg.regNumber, reg.bitsWide,
                  access(reg.attribute), reg.lsbOffset,
                  reg.details.type != vuruvi::DOVI_REGTYPE_Simple ? "Compound" : "  Simple");
    out << "## " << indent << "Register " << std::left << std::setw(std::max(nameWidth, 0)) << reg.name << " ("
        << line << reg.description << "\n";
    if (reg.details.type != vuruvi::DOVI_REGTYPE_Compound)
        return;
    const uint32_t count = reg.details.count;
    std::vector<uint32_t> parts;
    const bool read = readAll(
        parts, count, instance,
        [&](uint32_t desired, uint32_t* returned, uint32_t* records) {
            return dovi->DoviRegGetCompound(reg.regNumber, 0, desired, returned, records);
        },
        kMapFailed,
        "Fatal error: Failed to get register compound info from instance '%s': DoviRegGetCompound() reported '%u' "
        "registers while '%u' is expected \n");
    if (!read)
        return;
    for (uint32_t part : parts) {
        printedCompoundParts_.insert(part);
        auto found = std::find_if(allRegisters_.begin(), allRegisters_.end(),
                                  [part](const vuruvi::DoviRegInfo_t& r) { return r.regNumber == part; });
        if (found == allRegisters_.end())
            registerError(__LINE__, "Fatal error: Register with id %d not found (in compound reg)\n", part);
        else
            printRegister(*found, indent + "    ", dovi, instance, out);
    }
}

void SimulationEngine::collectInstructionCounts() {
    // Without the subsystem's name, as the targets are named to the user in single mode.
    const size_t prefix = singleEvs_ && subsystemOrder_.size() == 1 ? subsystemOrder_.front()->getName().size() + 1 : 0;
    for (const auto& record : targetRecords_) {
        if (!record->executesSoftware)
            continue;
        vuruvi::Dovi* dovi = GetTarget(record->id);
        uint64_t count = 0;
        if (dovi && dovi->DoviGetInstructionCount(&count) == vuruvi::DOVI_STATUS_OK) {
            const std::string name = record->instanceName;
            instructionCounts_[name.substr(std::min(prefix, name.size()))] = count;
        }
    }
}

void SimulationEngine::printStatistics() {
    ENGINE_TRACE("printStatistics(): m_statEnabled=%s", engine_trace::yesNo(statEnabled_));
    if (!statEnabled_ || instantiationFailed_)
        return;
    statEnabled_ = false;
    collectInstructionCounts();
    zt::ProcessTimes times;
    zt::getProcessTimes(times);
    const double simulated = scheduler_ ? scheduler_->getCurrentTime() : 0.0;
    const double user = (times.userMicroseconds - statStartUserUs_) / 1e6;
    const double kernel = (times.kernelMicroseconds - statStartKernelUs_) / 1e6;
    const double wall = wallSecondsSinceStart();
    std::string report = "\n--- " + name_ + " statistics: " +
                         std::string(name_.size() < 62 ? 62 - name_.size() : 0, '-') + "\n";
    // Room for an instance name of the longest Dovi text.
    char line[1024 + 160];
    for (auto [label, seconds] : {std::pair{"Simulated time", simulated}, std::pair{"User time", user},
                                  std::pair{"System time", kernel}, std::pair{"Wall time", wall}}) {
        std::snprintf(line, sizeof(line), "%-40s: %.6fs\n", label, seconds);
        report += line;
    }
    if (performanceIndexEnabled_) {
        std::snprintf(line, sizeof(line), "%-40s: %.2f\n", "Performance index", wall > 0 ? simulated / wall : 0.0);
        report += line;
    }
    auto rate = [&](const std::string& name, uint64_t count) {
        const double perSecond = count / wall;
        const bool mips = performanceIndexEnabled_ || perSecond >= 1e6;
        std::snprintf(line, sizeof(line), mips ? "%-40s: %6.2f MIPS (%12llu Inst)\n" : "%-40s: %6.2f KIPS (%12llu Inst)\n",
                      name.c_str(), mips ? perSecond / 1e6 : perSecond / 1000, static_cast<unsigned long long>(count));
        report += line;
    };
    uint64_t instructions = 0;
    for (const auto& [name, count] : instructionCounts_) {
        rate(name, count);
        instructions += count;
    }
    if (instructionCounts_.size() > 1)
        rate("Total", instructions);
    // Read at the end of the run, like the instruction counts of the targets.
    if (const uint64_t host = engineServices().hostInstructionCount()) {
        std::snprintf(line, sizeof(line), "%-40s: %12llu Inst\n%-40s: %6.2f\n", "Host instructions used",
                      static_cast<unsigned long long>(host), "Host insts per simulated Vyx inst",
                      static_cast<double>(host) / static_cast<double>(instructions));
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
    // Each failure is reported as the engine always did and kept for the host, which ends
    // with a failure status.
    auto fail = [&](const std::string& why, const char* fmt, auto... args) {
        getGlobalReportHandler()->report_warning("memory dump error", kFile, __LINE__, fmt, args...);
        recordRunFailure("memory dump into '" + request.file + "' failed: " + why);
    };
    if (request.instance.empty()) {
        const uint32_t cores = countSoftwareTargets();
        if (cores != 1)
            return fail(cores == 0 ? "the model has no core; name the instance"
                                   : "the model has several cores; name the instance",
                        "%s", cores == 0 ? "--dump: model has no core"
                                         : "--dump: model has multiple cores. Specify exact instance INST=SPEC to "
                                           "dump memory\n");
        for (const auto& record : targetRecords_)
            if (record->executesSoftware)
                request.instance = record->instanceName;
    } else if (singleEvs_ && subsystemOrder_.size() == 1) {
        request.instance = subsystemOrder_.front()->getName() + "." + request.instance;
    }
    const std::string& name = request.instance;
    const char* instance = name.c_str();
    const char* file = request.file.c_str();
    auto target = targetTable_.find(request.instance);
    if (target == targetTable_.end() || !target->second)
        return fail("target instance '" + name + "' not found", "target instance '%s' not found", instance);
    auto* dovi = static_cast<vuruvi::Dovi*>(target->second->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
    vuruvi::DoviTargetFeatures_t features;
    if (!dovi || dovi->DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK)
        return fail("instance '" + name + "' does not tell its features",
                    "Failed to get target features from instance '%s'", instance);
    if (features.nrMemSpaces == 0)
        return fail("instance '" + name + "' has no memory", "'%s': instance does not have any memory\n", instance);
    std::vector<vuruvi::DoviMemSpaceInfo_t> spaces;
    uint32_t reported = 0;
    if (!readMemorySpaces(dovi, features.nrMemSpaces, spaces, reported))
        return fail("instance '" + name + "' lists no memory space", "No memory space for instance '%s'", instance);
    if (reported != features.nrMemSpaces)
        return fail("instance '" + name + "' lists its memory spaces inconsistently",
                    "Failed to dump memory from instance '%s': DoviMemGetSpaces() reported '%u' memory spaces while "
                    "'%u' is expected \n",
                    instance, reported, features.nrMemSpaces);
    uint32_t spaceId = 0;
    if (!request.memorySpace.empty()) {
        const vuruvi::DoviMemSpaceInfo_t* chosen = findMemorySpace(spaces, request.memorySpace);
        if (!chosen)
            return fail("instance '" + name + "' has no memory space '" + request.memorySpace + "'",
                        "Failed to dump memory from instance '%s': memory space '%s' is not found\n", instance,
                        request.memorySpace.c_str());
        spaceId = chosen->memSpaceId;
    }
    // Written beside the file and renamed once complete: a failed dump leaves no partial file
    // and an older file of that name stays as it was.
    const std::string partial = request.file + ".partial-" + std::to_string(::getpid());
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(partial.c_str(), "wb"), &std::fclose);
    if (!out) {
        getGlobalReportHandler()->report_error("memory dump error", kFile, __LINE__,
                                               "file '%s' cannot be opened for writing\n", file);
        return fail(std::string("the file cannot be written: ") + std::strerror(errno),
                    "Cannot open file '%s' to dump memory from instance '%s'\n", file, instance);
    }
    auto abandon = [&](const std::string& why, const char* fmt, auto... args) {
        out.reset();
        std::remove(partial.c_str());
        fail(why, fmt, args...);
    };
    uint8_t buffer[4096];
    for (uint64_t done = 0; done < request.size;) {
        vuruvi::DoviAddrComplete_t start;
        start.location.spaceId = spaceId;
        start.location.addr = request.address + done;
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(sizeof(buffer), request.size - done));
        uint32_t got = 0;
        if (dovi->DoviMemRead(start, want, 1, buffer, &got, false) != vuruvi::DOVI_STATUS_OK || got == 0) {
            char where[64];
            std::snprintf(where, sizeof where, "0x%" PRIx64 "..0x%" PRIx64, start.location.addr,
                          request.address + request.size - 1);
            return abandon("instance '" + name + "' cannot read " + where, "Failed to dump memory from instance '%s'",
                           instance);
        }
        got = std::min(got, want);
        if (std::fwrite(buffer, 1, got, out.get()) != got)
            return abandon(std::string("the file cannot be written: ") + std::strerror(errno),
                           "Failed to write memory dump to file '%s':\n", file);
        done += got;
    }
    if (std::fclose(out.release()) != 0 || std::rename(partial.c_str(), file) != 0) {
        const std::string why = std::string("the file cannot be written: ") + std::strerror(errno);
        std::remove(partial.c_str());
        fail(why, "Failed to write memory dump to file '%s':\n", file);
    }
}

} // namespace viz
