#pragma once
// An instance's add-ons: the event add-on (the point simulation add-ons attach their event
// sources to), resources with their read and write delegates, and checkpoints.

#include "ostrel/OstrelDelegate.h"
#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelInstanceEvent.h"
#include "ostrel/ResourceInfo.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;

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

// Data of one resource access: the words of a numeric resource, the text of a string one.
struct ResourceValue {
    std::vector<uint64_t> data;
    std::string text;
};
using ResourceReadDelegate = OstrelDelegate<const ResourceInfo&, ResourceValue&>;
using ResourceWriteDelegate = OstrelDelegate<const ResourceInfo&, const ResourceValue&>;

// Answers "resource_getList", "resource_read" and "resource_write" from its records, each
// access through the resource's own delegate.
class OstrelInstanceResource {
public:
    explicit OstrelInstanceResource(OstrelInstance* instance);
    void beginResourceGroup(const std::string& name, const std::string& description, uint64_t startSubRscId,
                            const std::string& cname = {});
    // The record stays where it is while later ones are added.
    ResourceInfo& addResource(const std::string& type, const std::string& name, const std::string& description,
                              ResourceReadDelegate read, ResourceWriteDelegate write);
    const ResourceInfo* findResource(uint64_t rscId) const;

private:
    struct Entry {
        ResourceInfo info;
        ResourceReadDelegate read;
        ResourceWriteDelegate write;
    };
    struct Group {
        std::string name;
        std::string cname;
        std::string description;
        uint64_t nextSubRscId;
        std::vector<uint64_t> resources;
    };
    void getList(OstrelU64JsonRequestReader& request);
    void read(OstrelU64JsonRequestReader& request);
    void write(OstrelU64JsonRequestReader& request);
    Entry& entry(uint64_t rscId);

    [[maybe_unused]] OstrelInstance* instance_;  // kept for the owner's services; not read yet
    std::deque<Entry> resources_;
    std::deque<Group> groups_;
    Group* currentGroup_ = nullptr;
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

class OstrelInstanceAddOns {
public:
    // A new set has its event add-on, handed to the instance.
    explicit OstrelInstanceAddOns(OstrelInstance* instance);
    ~OstrelInstanceAddOns();

    OstrelInstanceEvent& createEventAddOn();
    OstrelInstanceCheckpoint& createCheckpointAddOn();
    OstrelInstanceResource& getResourceAddOn();

    void setDefaultResourceReadDelegate(ResourceReadDelegate delegate) { defaultRead_ = std::move(delegate); }
    void setDefaultResourceWriteDelegate(ResourceWriteDelegate delegate) { defaultWrite_ = std::move(delegate); }
    void beginResourceGroup(const std::string& name, const std::string& description, uint64_t startSubRscId,
                            const std::string& cname = {});
    // A register of type "string", taking the default delegates set so far.
    ResourceInfo& addStringRegister(const std::string& name, const std::string& description);

private:
    OstrelInstance* instance_;
    ResourceReadDelegate defaultRead_;
    ResourceWriteDelegate defaultWrite_;
    std::unique_ptr<OstrelInstanceResource> resource_;
    std::unique_ptr<OstrelInstanceEvent> event_;
    std::unique_ptr<OstrelInstanceCheckpoint> checkpoint_;
};

} // namespace ostrel::r0main
