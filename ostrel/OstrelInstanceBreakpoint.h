#pragma once
// The breakpoint add-on: breakpoint_set, _delete, _getList and _getAdditionalConditions over a
// table of breakpoints whose ids are reused last-deleted-first, the owner's set and delete
// delegates that do the real work, and the OSTREL_BREAKPOINT_HIT events of the hits.

#include "ostrel/OstrelEventStream.h"
#include "ostrel/OstrelLogger.h"
#include "ostrel/OstrelRegisterEvents.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;
class OstrelInstanceEvent;
class OstrelU64JsonRequestReader;

// A component-specific condition a breakpoint may carry; empty bptTypes: valid for every type.
struct BreakpointConditionInfo {
    std::string name;
    std::string type;
    std::string description;
    std::vector<std::string> bptTypes;
};

class OstrelInstanceBreakpoint {
public:
    // Gets the record; the set delegate may change it (an empty rwMode resolved, say).
    using Delegate = std::function<int32_t(BreakpointInfo&)>;

    explicit OstrelInstanceBreakpoint(OstrelInstance* instance = nullptr);
    // Streams still enabled on the hit source are disabled; breakpoints stay with the component.
    ~OstrelInstanceBreakpoint();
    OstrelInstanceBreakpoint(const OstrelInstanceBreakpoint&) = delete;
    OstrelInstanceBreakpoint& operator=(const OstrelInstanceBreakpoint&) = delete;

    void attachTo(OstrelInstance* instance);
    void setBreakpointSetDelegate(Delegate delegate) { set_ = std::move(delegate); }
    void setBreakpointDeleteDelegate(Delegate delegate) { delete_ = std::move(delegate); }
    // The delegates alone; E_not_implemented while one is unset.
    int32_t setBreakpoint(BreakpointInfo& breakpoint) const { return set_ ? set_(breakpoint) : E_not_implemented; }
    int32_t deleteBreakpoint(BreakpointInfo& breakpoint) const {
        return delete_ ? delete_(breakpoint) : E_not_implemented;
    }
    // Removes a used breakpoint through the delete delegate; its slot keeps its fields until reused.
    int32_t deleteBreakpoint(uint64_t bptId);
    OstrelInstance* instance() const { return instance_; }
    const std::vector<BreakpointInfo>& table() const { return table_; }
    std::vector<BreakpointConditionInfo>& conditions() { return conditions_; }

    // The OSTREL_BREAKPOINT_HIT source, once; OstrelInternalError the second time.
    void addBreakpointHitEventSource(OstrelInstanceEvent& events);
    // Runs the action, then begins the hit event; true when an event is open for the caller to end.
    bool beginBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc, uint64_t pcSpaceId);
    void reportRegisterBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc, uint64_t pcSpaceId,
                                     const std::string& direction, const std::vector<uint64_t>& data);
    // Stops the simulation unless the breakpoint says dontStop; an error answer throws.
    void handleBreakpointHit(const BreakpointInfo& breakpoint);

private:
    void setHandler(OstrelU64JsonRequestReader& request);
    void deleteHandler(OstrelU64JsonRequestReader& request);
    void getListHandler(OstrelU64JsonRequestReader& request);
    void getAdditionalConditionsHandler(OstrelU64JsonRequestReader& request);
    bool checkInterception(OstrelU64JsonRequestReader& request, uint64_t caller, bool interception,
                           uint64_t callback);
    void subscribeToInstanceRegistry();
    int32_t onInstanceRegistryChanged(const std::map<std::string, OstrelValue>& fields);
    bool isUsed(uint64_t bptId) const { return bptId < table_.size() && table_[bptId].bptId != kNoId; }
    int32_t runAction(const BreakpointAction& action);

    OstrelInstance* instance_ = nullptr;
    std::vector<BreakpointInfo> table_;
    std::vector<uint64_t> freeIds_;
    std::map<uint64_t, BreakpointAction> actions_;
    std::vector<BreakpointConditionInfo> conditions_;
    Delegate set_;
    Delegate delete_;
    OstrelEventStreamSet* hitStreams_ = nullptr;
    OstrelLogger logger_{"unattached OstrelInstanceBreakpoint"};
    bool registrySubscriptionAttempted_ = false;
    // Cleared with the add-on, so that a registry callback the instance keeps does nothing.
    std::shared_ptr<OstrelInstanceBreakpoint*> self_;
};

} // namespace ostrel::r0main
