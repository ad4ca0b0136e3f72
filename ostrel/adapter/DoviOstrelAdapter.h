#pragma once
// What a component's Ostrel instance offers through the component's Dovi interface: its
// registers and parameters as resources, its memory spaces, checkpoints, the descriptive
// properties and two in-process interfaces.

#include "framework/component/CheckpointInterface.h"
#include "framework/component/EventSource.h"
#include "framework/component/SchedulerInterface.h"
#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelInstanceMemory.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel::r0main {

// One Dovi list read 100 records at a time. A page with more records than asked for is cut to
// what was asked and ends the list; records of a failing page stay.
template <class Record>
std::vector<Record> readPagedList(
    const std::function<vuruvi::DoviReturn_t(uint32_t start, uint32_t desired, uint32_t* actual, Record* records)>&
        list,
    OstrelLogger* logger = nullptr, const char* what = "list") {
    constexpr uint32_t kPage = 100;
    std::vector<Record> records(kPage);
    uint32_t count = 0;
    for (;;) {
        records.resize(count + kPage);
        uint32_t actual = 0;
        const vuruvi::DoviReturn_t status = list(count, kPage, &actual, &records[count]);
        if (actual > kPage) {
            if (logger)
                logger->warning("%s: %u records answered where %u were asked for; the list ends here", what, actual,
                                kPage);
            count += kPage;
            break;
        }
        count += actual;
        if (actual < kPage || status != vuruvi::DOVI_STATUS_OK)
            break;
    }
    records.resize(count);
    return records;
}

// Dovi register values travel in 128-bit chunks: a string register longer than this is refused.
inline constexpr size_t kMaxStringRegisterBytes = 64 * 1024;

class DoviOstrelAdapter {
public:
    // `component` is the component's Dovi target or its trace interface; `info` may be null.
    DoviOstrelAdapter(OstrelInstance* instance, vuruvi::CAInterface* component,
                      zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler,
                      const vuruvi::DoviTargetInfo_t* info);
    // The delegates it installed stay with an instance that outlives it; they then answer errors.
    ~DoviOstrelAdapter();
    DoviOstrelAdapter(const DoviOstrelAdapter&) = delete;
    DoviOstrelAdapter& operator=(const DoviOstrelAdapter&) = delete;

    OstrelInstance* instance() const { return instance_; }
    // Before a created instance goes: the component's trace no longer offers it new sources.
    void detachTrace();
    vuruvi::Dovi* dovi() const { return dovi_; }

private:
    using ReadMember = int32_t (DoviOstrelAdapter::*)(const ResourceInfo&, ResourceValue&);
    using WriteMember = int32_t (DoviOstrelAdapter::*)(const ResourceInfo&, const ResourceValue&);
    ResourceReadDelegate readDelegate(ReadMember member) const;
    ResourceWriteDelegate writeDelegate(WriteMember member) const;

    void addRegisters(OstrelInstanceAddOns& addOns);
    void addParameters(OstrelInstanceAddOns& addOns);
    void addMemorySpaces(OstrelInstanceAddOns& addOns);
    void addCheckpoints(OstrelInstanceAddOns& addOns);
    void setProperties(const vuruvi::DoviTargetInfo_t& info);

    int32_t registerRead(const ResourceInfo& resource, ResourceValue& value);
    int32_t wideRegisterRead(const ResourceInfo& resource, ResourceValue& value);
    int32_t zeroWidthRegisterRead(const ResourceInfo& resource, ResourceValue& value);
    int32_t registerWrite(const ResourceInfo& resource, const ResourceValue& value);
    int32_t stringRegisterRead(const ResourceInfo& resource, ResourceValue& value);
    int32_t stringRegisterWrite(const ResourceInfo& resource, const ResourceValue& value);
    int32_t parameterRead(const ResourceInfo& resource, ResourceValue& value);
    int32_t parameterWrite(const ResourceInfo& resource, const ResourceValue& value);
    int32_t stringParameterRead(const ResourceInfo& resource, ResourceValue& value);
    int32_t stringParameterWrite(const ResourceInfo& resource, const ResourceValue& value);

    int32_t memoryRead(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth, uint64_t count,
                       MemoryReadResult& result);
    int32_t memoryWrite(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth, uint64_t count,
                        const uint64_t* data, std::vector<uint64_t>& error);
    int32_t memorySideband(const MemorySpaceInfo& space, uint64_t address, const std::vector<std::string>& names,
                           std::map<std::string, OstrelValue>& result);

    // What the installed delegates reach this adapter through; null once it is gone.
    std::shared_ptr<DoviOstrelAdapter*> self_ = std::make_shared<DoviOstrelAdapter*>(this);
    vuruvi::Dovi* dovi_ = nullptr;
    Zub::v1::ComponentTraceInterface* trace_ = nullptr;
    OstrelInstance* instance_;
    cp::CheckpointInterface* checkpoint_ = nullptr;
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    std::unordered_map<uint64_t, uint32_t> memorySpaceMap_;
    std::unordered_map<uint64_t, uint64_t> probeMaskMap_;
};

} // namespace ostrel::r0main
