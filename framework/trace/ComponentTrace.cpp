#include "framework/trace/ComponentTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/component/EnvironmentVariables.h"
#include "framework/trace/BypassTrace.h"
#include "framework/trace/OstrelTrace.h"
#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"

namespace zt {

namespace {

bool nameLess(const EventSourceBase* a, const EventSourceBase* b) {
    return std::strcmp(a->getName(), b->getName()) < 0;  // strcmp compares unsigned bytes
}

bool envNonZero(const char* name) {
    std::string value;
    return QZEnvironmentVariables::try_get_env(name, value, true) && std::strtoll(value.c_str(), nullptr, 0) != 0;
}

bool is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

}  // namespace

// ---- component trace ----------------------------------------------------------------------------

ZTComponentTrace::ZTComponentTrace() : showHidden_(envNonZero("ZARARAD_SHOW_HIDDEN_TRACE_SOURCES")) {
    // Every component has one, so sources of any component can print when bypass is on.
    qz::installBypassPrinter();
}

ZTComponentTrace::~ZTComponentTrace() {
    for (EventSourceBase* s : owned_) delete s;
}

vuruvi::CAInterface* ZTComponentTrace::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                       vuruvi::if_rev_t* actualRev) {
    if (is(ifName, Zub::v1::ComponentTraceInterface::IFNAME()) && minRev <= 2) {
        if (actualRev) *actualRev = 2;
        return this;
    }
    if (is(ifName, ComponentTrace::IFNAME()) && minRev == 0) {
        if (actualRev) *actualRev = 0;
        return this;
    }
    return owner_ ? owner_->ObtainInterface(ifName, minRev, actualRev) : nullptr;
}

void ZTComponentTrace::List::sort() {
    if (sorted) return;
    std::stable_sort(sources.begin(), sources.end(), nameLess);
    sorted = true;
}

EventSourceBase* ZTComponentTrace::List::find(const char* name) {
    sort();
    auto it = std::lower_bound(sources.begin(), sources.end(), name, [](const EventSourceBase* s, const char* n) {
        return std::strcmp(s->getName(), n) < 0;
    });
    return it != sources.end() && std::strcmp((*it)->getName(), name) == 0 ? *it : nullptr;
}

uint32_t ZTComponentTrace::getNumberOfTraceSources() { return static_cast<uint32_t>(visible_.sources.size()); }

Zub::v1::TraceSource* ZTComponentTrace::findTraceSource(const char* name) {
    if (!name) return nullptr;
    if (EventSourceBase* s = visible_.find(name)) return s;
    return hidden_.find(name);
}

Zub::v1::TraceSource* ZTComponentTrace::getTraceSource(uint32_t index) {
    visible_.sort();
    return index < visible_.sources.size() ? visible_.sources[index] : nullptr;
}

void ZTComponentTrace::registerEventSource(EventSourceBase* source) {
    if (!source) return;
    source->setOwner(this, false);
    visible_.sources.push_back(source);
    visible_.sorted = false;
    if (ostrelAddOns_) createOstrelEventSource(*source, ostrelAddOns_->createEventAddOn());
}

void ZTComponentTrace::registerHiddenEventSource(EventSourceBase* source) {
    if (!source) return;
    if (showHidden_) return registerEventSource(source);
    source->setOwner(this, true);
    hidden_.sources.push_back(source);
    hidden_.sorted = false;
    if (ostrelAddOns_) createOstrelEventSource(*source, ostrelAddOns_->createEventAddOn());
}

void ZTComponentTrace::attachOstrelInstance(ostrel::r0main::OstrelInstance* instance) {
    if (ostrelInstance_ || !instance) return;
    ostrelInstance_ = instance;
    ostrelAddOns_ = &instance->getAddOns();
    ostrel::r0main::OstrelInstanceEvent& events = ostrelAddOns_->createEventAddOn();
    for (List* list : {&visible_, &hidden_}) {
        list->sort();
        for (EventSourceBase* source : list->sources) createOstrelEventSource(*source, events);
    }
}

void ZTComponentTrace::detachOstrelInstance(const ostrel::r0main::OstrelInstance* instance) {
    if (!instance || instance != ostrelInstance_) return;
    ostrelInstance_ = nullptr;
    ostrelAddOns_ = nullptr;
}

void ZTComponentTrace::adoptEventSource(EventSourceBase* source) {
    if (!source) return;
    owned_.push_back(source);
    registerEventSource(source);
}

int32_t ZTComponentTrace::visibleIndexOf(const EventSourceBase* source) {
    visible_.sort();
    auto& list = visible_.sources;
    auto it = std::lower_bound(list.begin(), list.end(), source, nameLess);
    if (it == list.end() || std::strcmp((*it)->getName(), source->getName()) != 0) return -1;
    return static_cast<int32_t>(it - list.begin());
}

void ZTComponentTrace::detachAllSources() {
    for (EventSourceBase* s : visible_.sources) s->detachAll();
    for (EventSourceBase* s : hidden_.sources) s->detachAll();
}

// ---- trace manager ------------------------------------------------------------------------------

ZTTraceManager::ZTTraceManager(const std::map<std::string, vuruvi::CAInterface*>& targets) {
    vuruvi::CAInterface* modelZub = nullptr;
    for (const auto& [name, target] : targets) {
        if (!target) continue;
        if (auto* system = static_cast<Zub::v1::SystemTraceInterface*>(
                target->ObtainInterface(Zub::v1::SystemTraceInterface::IFNAME(), 0, nullptr))) {
            for (uint32_t i = 0; i < system->getNumberOfComponents(); ++i) {
                const char* component = system->getComponentName(i);
                const std::string path = component && *component ? name + "." + component : name;
                add(path, system->getComponentTraceByIndex(i));
            }
        } else if (auto* trace = static_cast<Zub::v1::ComponentTraceInterface*>(
                       target->ObtainInterface(Zub::v1::ComponentTraceInterface::IFNAME(), 2, nullptr))) {
            add(name, trace);
        } else if (!modelZub) {
            modelZub = target->ObtainInterface("ModelZub", 0, nullptr);
        }
    }
    std::stable_sort(components_.begin(), components_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    static const char* const hint = "You need a newer release of the tool to work with this plugin.\n";
    for (const auto& [name, target] : targets) {
        if (!target || name.find('.') != std::string::npos) continue;
        auto* registry = static_cast<vuruvi::CAInterfaceRegistryIF*>(
            target->ObtainInterface("vuruvi.CAInterfaceRegistry", 0, nullptr));
        if (!registry) continue;
        if (auto* concrete = dynamic_cast<vuruvi::CAInterfaceRegistry*>(registry)) concrete->SetRevisionErrorHint(hint);
        registry->RegisterInterface(IFNAME(), 0, this);
        if (modelZub) registry->RegisterInterface("ModelZub", 0, modelZub);
        if (!registry_) registry_ = registry;
    }
}

void ZTTraceManager::add(const std::string& path, Zub::v1::ComponentTraceInterface* trace) {
    byName_.emplace(path, trace);
    components_.emplace_back(path, trace);
}

ZTTraceManager::~ZTTraceManager() {
    for (const auto& entry : components_) {
        Zub::v1::ComponentTraceInterface* trace = entry.second;
        if (!trace || !trace->ObtainInterface(Zub::v1::ComponentTraceInterface::IFNAME(), 2, nullptr)) continue;
        // Our own lists know their hidden sources too; a foreign list shows only visible ones.
        if (auto* own = static_cast<ComponentTrace*>(trace->ObtainInterface(ComponentTrace::IFNAME(), 0, nullptr))) {
            own->detachAllSources();
            continue;
        }
        for (uint32_t i = 0; i < trace->getNumberOfTraceSources(); ++i)
            if (Zub::v1::TraceSource* s = trace->getTraceSource(i)) s->detachAll();
    }
}

vuruvi::CAInterface* ZTTraceManager::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                     vuruvi::if_rev_t* actualRev) {
    if (registry_) return registry_->ObtainInterface(ifName, minRev, actualRev);
    if (is(ifName, IFNAME())) {
        if (minRev == 0) {
            if (actualRev) *actualRev = 0;
            return this;
        }
        std::fprintf(stderr,
                     "Error: Newer revision '%u' of interface '%s' requested than available (%u).\n"
                     "You need a newer release of the tool to work with this trace plugin.\n",
                     minRev, IFNAME(), 0u);
        return nullptr;
    }
    if (is(ifName, "vuruvi.CAInterface") && minRev == 0) {
        if (actualRev) *actualRev = 0;
        return this;
    }
    return nullptr;
}

const char* ZTTraceManager::getComponentName(uint32_t index) {
    return index < components_.size() ? components_[index].first.c_str() : nullptr;
}

Zub::v1::ComponentTraceInterface* ZTTraceManager::getComponentTrace(const char* path) {
    if (!path) return nullptr;
    auto it = byName_.find(path);
    return it != byName_.end() ? it->second : nullptr;
}

Zub::v1::ComponentTraceInterface* ZTTraceManager::getComponentTraceByIndex(uint32_t index) {
    return index < components_.size() ? components_[index].second : nullptr;
}

}  // namespace zt
