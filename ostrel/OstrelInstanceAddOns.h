#pragma once
// An instance's add-ons: the event add-on (the point simulation add-ons attach their event
// sources to), resources with their read and write delegates, and checkpoints.

#include "ostrel/OstrelDelegate.h"
#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelInstanceBreakpoint.h"
#include "ostrel/OstrelRegisterEvents.h"
#include "ostrel/OstrelInstanceEvent.h"
#include "ostrel/OstrelInstanceTable.h"
#include "ostrel/ResourceInfo.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;
class OstrelInstanceMemory;

// The answer of a function whose work is one delegate call: Null on success, otherwise the
// delegate's code with the function's failure text.
void answerDelegateResult(OstrelU64JsonRequestReader& request, int32_t code, const char* failure);

// A function whose work is one delegate of its add-on.
template <class AddOn, class Delegate>
struct DelegateFunction {
    const char* name;
    const char* description;
    Delegate AddOn::*delegate;
    const char* failure;
};

// Registers each row; `call` runs the row's delegate for one request and returns its code.
template <class AddOn, class Delegate, size_t N, class Call>
void registerDelegateFunctions(OstrelFunctionDecoder& decoder, AddOn* addOn,
                               const DelegateFunction<AddOn, Delegate> (&rows)[N], Call call) {
    for (const DelegateFunction<AddOn, Delegate>& row : rows)
        decoder.registerFunction(
            row.name,
            [addOn, &row, call](OstrelU64JsonRequestReader& request) {
                answerDelegateResult(request, call(request, addOn->*row.delegate), row.failure);
            },
            row.description);
}

// Data of one resource access: the words of a numeric resource, the text of a string one; a read
// may mark words of data as undefined (a mask parallel to data).
struct ResourceValue {
    std::vector<uint64_t> data;
    std::string text;
    std::vector<uint64_t> undefinedBits;
};

// A resource_read answer: W words per numeric resource, one string per string resource, the
// undefined-bit mask parallel to data once any resource reported one, (rscId, code) pairs.
struct ResourceReadResult {
    std::vector<uint64_t> data;
    std::vector<std::string> strings;
    std::vector<uint64_t> undefinedBits;
    std::vector<uint64_t> error;
};

struct ResourceGroupInfo {
    std::string name;
    std::string cname;
    std::string description;
    std::vector<uint64_t> resourceList;
};

// Widest numeric resource read or written, in bits; a wider one is an error entry.
inline constexpr uint64_t kMaxResourceBits = uint64_t(1) << 20;
// Words of a numeric resource, without the overflow of rounding up near 2^64.
inline uint64_t resourceWords(uint64_t bitWidth) { return bitWidth / 64 + (bitWidth % 64 != 0); }
using ResourceReadDelegate = OstrelDelegate<const ResourceInfo&, ResourceValue&>;
using ResourceWriteDelegate = OstrelDelegate<const ResourceInfo&, const ResourceValue&>;

// Answers the five resource_ functions from its records and groups, each access through the
// resource's own delegate; a failing delegate is an error entry of the answer, not a failed call.
class OstrelInstanceResource {
public:
    explicit OstrelInstanceResource(OstrelInstance* instance);
    void beginResourceGroup(const std::string& name, const std::string& description, uint64_t startSubRscId,
                            const std::string& cname = {});
    // The record stays where it is while later ones are added.
    ResourceInfo& addResource(const std::string& type, const std::string& name, const std::string& description,
                              ResourceReadDelegate read, ResourceWriteDelegate write);
    // Null for an unknown rscId.
    ResourceInfo* getResource(uint64_t rscId) { return findResource(rscId); }
    const std::deque<ResourceGroupInfo>& groups() const { return groups_; }
    const ResourceInfo* findResource(uint64_t rscId) const;
    ResourceInfo* findResource(uint64_t rscId);
    // Replace one resource's delegates; an unknown rscId is ignored.
    void setReadDelegate(uint64_t rscId, ResourceReadDelegate read);
    void setWriteDelegate(uint64_t rscId, ResourceWriteDelegate write);
    // The field takes the register's delegates.
    void copyDelegates(uint64_t fromRscId, uint64_t toRscId);

private:
    struct Entry {
        ResourceInfo info;
        ResourceReadDelegate read;
        ResourceWriteDelegate write;
    };
    void getList(OstrelU64JsonRequestReader& request);
    void getListOfResourceGroups(OstrelU64JsonRequestReader& request);
    void getResourceInfo(OstrelU64JsonRequestReader& request);
    void read(OstrelU64JsonRequestReader& request);
    void write(OstrelU64JsonRequestReader& request);
    Entry& entry(uint64_t rscId);

    [[maybe_unused]] OstrelInstance* instance_;  // kept for the owner's services; not read yet
    std::deque<Entry> resources_;
    std::deque<ResourceGroupInfo> groups_;
    std::map<std::string, size_t> groupIndex_;
    ResourceGroupInfo* currentGroup_ = nullptr;
    uint64_t nextSubRscId_ = kNoId;
};

// checkpoint_save and checkpoint_restore, each handed to a delegate with the caller's directory.
class OstrelInstanceCheckpoint {
public:
    using Delegate = OstrelDelegate<const std::string&>;
    explicit OstrelInstanceCheckpoint(OstrelInstance* instance = nullptr);
    void attachTo(OstrelInstance* instance);
    void setSaveDelegate(Delegate delegate) { save_ = std::move(delegate); }
    void setRestoreDelegate(Delegate delegate) { restore_ = std::move(delegate); }

private:
    OstrelInstance* instance_ = nullptr;
    Delegate save_;
    Delegate restore_;
};

class OstrelInstanceAddOns;
class RegisterBuilder;

// A bit field of a register, added as a resource of its own.
class FieldBuilder {
public:
    FieldBuilder(ResourceInfo& field, RegisterBuilder& parent) : field_(&field), parent_(&parent) {}
    ResourceInfo& resource() const { return *field_; }
    operator ResourceInfo&() const { return *field_; }
    RegisterBuilder& parent() const { return *parent_; }

private:
    ResourceInfo* field_;
    RegisterBuilder* parent_;
};

class RegisterBuilder {
public:
    RegisterBuilder(ResourceInfo& reg, OstrelInstanceResource& resources, OstrelInstanceAddOns& addOns)
        : register_(&reg), resources_(&resources), addOns_(&addOns) {}
    ResourceInfo& resource() const { return *register_; }
    operator ResourceInfo&() const { return *register_; }
    // The field takes the register's delegates and rwMode; fields are covered by no register event.
    FieldBuilder addField(const std::string& name, uint64_t lsbOffset, uint64_t bitWidth,
                          const std::string& description);

private:
    ResourceInfo* register_;
    OstrelInstanceResource* resources_;
    OstrelInstanceAddOns* addOns_;
};

class OstrelInstanceAddOns {
public:
    // A new set has its event add-on, handed to the instance.
    explicit OstrelInstanceAddOns(OstrelInstance* instance);
    ~OstrelInstanceAddOns();

    OstrelInstanceEvent& createEventAddOn();
    OstrelInstanceCheckpoint& createCheckpointAddOn();
    OstrelInstanceMemory& createMemoryAddOn();
    OstrelInstanceResource& getResourceAddOn();
    // Made with the first table a component adds.
    OstrelInstanceTable& getTableAddOn();
    // Null until the first register event made it.
    OstrelInstanceBreakpoint* getBreakpointAddOn() const { return breakpoint_.get(); }
    OstrelInstance* instance() const { return instance_; }

    // Copied into every register, parameter and field added afterwards.
    void setDefaultResourceReadDelegate(ResourceReadDelegate delegate) { defaultRead_ = std::move(delegate); }
    void setDefaultResourceWriteDelegate(ResourceWriteDelegate delegate) { defaultWrite_ = std::move(delegate); }
    const ResourceReadDelegate& defaultResourceReadDelegate() const { return defaultRead_; }
    const ResourceWriteDelegate& defaultResourceWriteDelegate() const { return defaultWrite_; }
    void beginResourceGroup(const std::string& name, const std::string& description, uint64_t startSubRscId,
                            const std::string& cname = {});
    ResourceInfo& addParameter(const std::string& name, uint64_t bitWidth, const std::string& description);
    ResourceInfo& addStringParameter(const std::string& name, const std::string& description);
    // addressOffset and canonicalRn all ones: not given.
    RegisterBuilder addRegister(const std::string& name, uint64_t bitWidth, const std::string& description,
                                uint64_t addressOffset = kNoId, uint64_t canonicalRn = kNoId);
    RegisterBuilder addStringRegister(const std::string& name, const std::string& description);

    // Register events: registers added while an event is current are covered by it; finalizing
    // publishes, on the event add-on, the events that cover at least one register, each creating
    // its streams through its emitter.
    RegisterEventRecord& registerReadEvent(const std::string& name, OstrelEventEmitter* emitter);
    RegisterEventRecord& registerUpdateEvent(const std::string& name, OstrelEventEmitter* emitter);
    void finalizeReadEvents();
    void finalizeUpdateEvents();

    // Hooks of the breakpoint add-on.
    int32_t setRegisterBreakpoint(OstrelBreakpointRecord& breakpoint);
    int32_t deleteRegisterBreakpoint(OstrelBreakpointRecord& breakpoint);
    void setFallbackBreakpointSetDelegate(OstrelInstanceBreakpoint::Delegate delegate) {
        fallbackSet_ = std::move(delegate);
    }
    void setFallbackBreakpointDeleteDelegate(OstrelInstanceBreakpoint::Delegate delegate) {
        fallbackDelete_ = std::move(delegate);
    }

private:
    struct Emitters {
        OstrelEventEmitter* read = nullptr;
        OstrelEventEmitter* update = nullptr;
    };
    ResourceInfo& addResource(const std::string& type, const std::string& name, const std::string& description);
    RegisterEventRecord& registerEvent(std::vector<std::unique_ptr<RegisterEventRecord>>& pending,
                                       RegisterEventRecord*& current, const std::string& name,
                                       OstrelEventEmitter* emitter, bool update);
    void finalizeEvents(std::vector<std::unique_ptr<RegisterEventRecord>>& pending, RegisterEventRecord*& current,
                        bool update);
    void finalizeEvent(RegisterEventRecord* record, bool update);

    OstrelInstance* instance_;
    ResourceReadDelegate defaultRead_;
    ResourceWriteDelegate defaultWrite_;
    std::vector<std::unique_ptr<RegisterEventRecord>> pendingReadEvents_;
    std::vector<std::unique_ptr<RegisterEventRecord>> pendingUpdateEvents_;
    RegisterEventRecord* currentReadEvent_ = nullptr;
    RegisterEventRecord* currentUpdateEvent_ = nullptr;
    std::map<uint64_t, Emitters> registerEventMap_;
    OstrelInstanceBreakpoint::Delegate fallbackSet_;
    OstrelInstanceBreakpoint::Delegate fallbackDelete_;
    std::unique_ptr<OstrelInstanceResource> resource_;
    std::unique_ptr<OstrelInstanceEvent> event_;
    std::unique_ptr<OstrelInstanceBreakpoint> breakpoint_;
    std::unique_ptr<OstrelInstanceMemory> memory_;
    std::unique_ptr<OstrelInstanceCheckpoint> checkpoint_;
    std::unique_ptr<OstrelInstanceTable> table_;
};

} // namespace ostrel::r0main
