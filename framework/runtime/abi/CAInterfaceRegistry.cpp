#include "vuruvi/CAInterfaceRegistry.h"

#include <cstdio>

namespace vuruvi {

CAInterfaceRegistry::CAInterfaceRegistry(const char* name) : name_(name ? name : "") {
    RegisterInterface(CAInterface::IFNAME(), 0, this);
    RegisterInterface(CAInterfaceRegistryIF::IFNAME(), 0, this);
}

CAInterfaceRegistry::~CAInterfaceRegistry() {}

CAInterface* CAInterfaceRegistry::ObtainInterface(const char* ifName, if_rev_t minRev, if_rev_t* actualRev) {
    if (!ifName || !*ifName)
        return nullptr;
    auto it = entries_.find(ifName);
    if (it == entries_.end())
        return nullptr;
    if (it->second.revision >= minRev) {
        if (actualRev)
            *actualRev = it->second.revision;
        return it->second.iface;
    }
    if (hintEnabled_)
        std::fprintf(stderr, "Error: Newer revision '%u' of interface '%s' requested than available (%u).\n       %s",
                     minRev, ifName, it->second.revision, hint_ ? hint_ : "");
    return nullptr;
}

void CAInterfaceRegistry::RegisterInterface(const char* ifName, if_rev_t revision, CAInterface* iface) {
    if (!iface || !ifName || !*ifName)
        return;
    auto it = entries_.find(ifName);
    if (it == entries_.end())
        entries_.emplace(ifName, Entry{revision, iface});
    else if (revision >= it->second.revision)
        it->second = Entry{revision, iface};
}

void CAInterfaceRegistry::UnregisterInterface(const char* ifName) {
    if (ifName)
        entries_.erase(ifName);
}

void CAInterfaceRegistry::EnumerateInterfaces(CAInterfaceVisitor* visitor) {
    if (!visitor)
        return;
    for (const auto& [name, entry] : entries_)
        visitor->visit(name.c_str(), entry.revision);
}

const char* CAInterfaceRegistry::GetName() { return name_.c_str(); }

void CAInterfaceRegistry::SetRevisionErrorHint(const char* hint) {
    hintEnabled_ = true;
    hint_ = hint;
}

} // namespace vuruvi
