#pragma once
// Named registry of interfaces; answers ObtainInterface for everything registered in it.

#include "vuruvi/CAInterface.h"

#include <map>
#include <string>

namespace vuruvi {

class CAInterfaceVisitor {
public:
    virtual ~CAInterfaceVisitor();
    virtual void visit(const char* ifName, if_rev_t revision) = 0;
};

class CAInterfaceRegistryIF : public CAInterface {
    VURUVI_INTERFACE_MEMBERS(CAInterfaceRegistryIF)

    virtual void RegisterInterface(const char* ifName, if_rev_t revision, CAInterface* iface) = 0;
    virtual void UnregisterInterface(const char* ifName) = 0;
    virtual void EnumerateInterfaces(CAInterfaceVisitor* visitor) = 0;
    virtual const char* GetName() = 0;
};

class CAInterfaceRegistry : public CAInterfaceRegistryIF {
public:
    explicit CAInterfaceRegistry(const char* name);
    ~CAInterfaceRegistry() override;
    CAInterfaceRegistry(const CAInterfaceRegistry&) = delete;
    CAInterfaceRegistry& operator=(const CAInterfaceRegistry&) = delete;

    CAInterface* ObtainInterface(const char* ifName, if_rev_t minRev, if_rev_t* actualRev) override;
    void RegisterInterface(const char* ifName, if_rev_t revision, CAInterface* iface) override;
    void UnregisterInterface(const char* ifName) override;
    void EnumerateInterfaces(CAInterfaceVisitor* visitor) override;
    const char* GetName() override;
    // The hint is kept by pointer and must outlive the registry.
    virtual void SetRevisionErrorHint(const char* hint);

private:
    struct Entry {
        if_rev_t revision;
        CAInterface* iface;
    };
    std::map<std::string, Entry> entries_;
    std::string name_;
    bool hintEnabled_ = false;
    const char* hint_ = nullptr;
};

} // namespace vuruvi
