#include "framework/trace/plugins/ArchMsgTrace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/component/GlobMatch.h"
#include "framework/corvan/StaticDebugRecords.h"
#include "framework/trace/plugins/BuiltInPlugins.h"

namespace zt {

namespace {

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t p = 0;
    while (p < text.size()) {
        p = text.find_first_not_of(" \t\n", p);
        if (p == std::string::npos) break;
        size_t q = text.find_first_of(" \t\n", p);
        if (q == std::string::npos) q = text.size();
        words.push_back(text.substr(p, q - p));
        p = q;
    }
    return words;
}

// The category is read from the ninth character on, after "ArchMsg.".
void splitSourceName(const std::string& sourceName, std::string& category, std::string& messageName) {
    category.clear();
    messageName.clear();
    if (sourceName.size() <= 8) return;
    const size_t dot = sourceName.find('.', 8);
    if (dot == std::string::npos) return;
    category = sourceName.substr(8, dot - 8);
    messageName = sourceName.substr(dot + 1);
}

class ArchMsgFactoryBase : public Zub::v1::PluginFactory {
public:
    ArchMsgFactoryBase(const char* registryName, const std::vector<vuruvi::DoviParameterInfo_t>& infos)
        : registry_(registryName), infos_(infos) {
        registry_.RegisterInterface("vuruvi.CAInterface", 0, &registry_);
        registry_.RegisterInterface("vuruvi.CAInterfaceRegistry", 0, &registry_);
        registry_.RegisterInterface("PluginFactory0", 1, this);
    }
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override {
        return registry_.ObtainInterface(ifName, minRev, actualRev);
    }
    uint32_t GetNumberOfParameters() override { return static_cast<uint32_t>(infos_.size()); }
    vuruvi::DoviReturn_t GetParameterInfos(vuruvi::DoviParameterInfo_t* infos) override {
        if (!infos) return vuruvi::DOVI_STATUS_IllegalArgument;
        std::copy(infos_.begin(), infos_.end(), infos);
        return vuruvi::DOVI_STATUS_OK;
    }
    void Release() override {}
    const char* GetType() override { return "TRACE"; }

private:
    vuruvi::CAInterfaceRegistry registry_;
    const std::vector<vuruvi::DoviParameterInfo_t>& infos_;
};

class ArchMsgTracePluginFactory : public ArchMsgFactoryBase {
public:
    ArchMsgTracePluginFactory() : ArchMsgFactoryBase("ArchMsgTracePluginFactory", archMsgTraceParameters()) {}
    vuruvi::CAInterface* Instantiate(const char* instanceName, uint32_t count,
                                     const vuruvi::DoviParameterValue_t* values) override {
        return static_cast<Zub::v1::PluginInstance*>(
            new (std::nothrow) ArchMsgTrace(instanceName ? instanceName : "", values ? count : 0, values, true));
    }
};

class UnpredArchMsgPluginFactory : public ArchMsgFactoryBase {
public:
    UnpredArchMsgPluginFactory() : ArchMsgFactoryBase("UnpredArchMsgPluginFactory", unpredArchMsgParameters()) {}
    vuruvi::CAInterface* Instantiate(const char* instanceName, uint32_t count,
                                     const vuruvi::DoviParameterValue_t* values) override {
        std::vector<vuruvi::DoviParameterValue_t> made;
        for (const vuruvi::DoviParameterInfo_t& info : archMsgTraceParameters())
            made.emplace_back(info.id, info.dataType, info.defaultValue,
                              info.id == 5 ? "UNPREDICTABLE" : info.defaultString);
        bool enabled = false;
        for (uint32_t i = 0; values && i < count; ++i)
            if (values[i].parameterID == 0) enabled = values[i].intValue != 0;
        return static_cast<Zub::v1::PluginInstance*>(new (std::nothrow) ArchMsgTrace(
            instanceName ? instanceName : "", static_cast<uint32_t>(made.size()), made.data(), enabled));
    }
};

}  // namespace

Zub::v1::PluginFactory& archMsgTracePluginFactory() {
    static ArchMsgTracePluginFactory factory;
    return factory;
}

Zub::v1::PluginFactory& unpredArchMsgPluginFactory() {
    static UnpredArchMsgPluginFactory factory;
    return factory;
}

ArchMsgTrace::ArchMsgTrace(const std::string& fullName, uint32_t count, const vuruvi::DoviParameterValue_t* values,
                           bool enabled)
    : name_(fullName), enabled_(enabled) {
    registry_.RegisterInterface("vuruvi.CAInterface", 0, &registry_);
    registry_.RegisterInterface("vuruvi.CAInterfaceRegistry", 0, &registry_);
    for (uint32_t i = 0; values && i < count; ++i) applyValue(values[i]);
    registry_.RegisterInterface("PluginInstance0", 1, static_cast<Zub::v1::PluginInstance*>(this));
}

ArchMsgTrace::~ArchMsgTrace() {
    // Released before the sources go: nothing may call into a deleted plug-in.
    for (const std::unique_ptr<SourceInfo>& info : sources_)
        if (info->eventClass) info->eventClass->unregisterCallback(&ArchMsgTrace::onEvent, info.get());
    closeOutput();
}

void ArchMsgTrace::applyValue(const vuruvi::DoviParameterValue_t& value) {
    switch (value.parameterID) {
    case 0:
        openOutput(value.stringValue);
        break;
    case 1:
        suppressRepeated_ = value.intValue != 0;
        break;
    case 2:
        suppressSources_ = splitWords(value.stringValue);
        refreshSources();
        break;
    case 3:
        suppressCategories_ = splitWords(value.stringValue);
        refreshSources();
        break;
    case 4:
        exitOnFirstOutput_ = value.intValue != 0;
        break;
    case 5:
        setFilterTags(value.stringValue);
        break;
    default:
        break;
    }
}

void ArchMsgTrace::openOutput(const std::string& fileName) {
    closeOutput();
    outputFileName_ = fileName;
    output_ = stdout;
    if (fileName.empty()) return;
    if (FILE* file = std::fopen(fileName.c_str(), "w")) {
        output_ = file;
    } else {
        std::fprintf(stderr, "%s: cannot open trace-file \"%s\" (%s); writing to standard output\n", name_.c_str(),
                     fileName.c_str(), std::strerror(errno));
    }
}

void ArchMsgTrace::closeOutput() {
    if (output_ == stdout)
        std::fflush(stdout);
    else if (output_)
        std::fclose(output_);
    output_ = nullptr;
}

void ArchMsgTrace::setFilterTags(const std::string& text) {
    filterTags_.clear();
    for (std::string word : splitWords(text)) {
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (word == "ALL") {
            filterTags_.clear();
            return;
        }
        filterTags_.insert(word);
    }
}

bool ArchMsgTrace::globMatch(const std::string& pattern, const std::string& text) {
    // The shared matcher is linear in the text; escaping its other syntax leaves "*" and "?".
    std::string escaped;
    escaped.reserve(pattern.size());
    for (char c : pattern) {
        if (c == '[' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return GlobStyleMatch(escaped, text);
}

bool ArchMsgTrace::isAllowed(const std::string& path, const std::string& messageName,
                             const std::string& category) const {
    for (const std::string& pattern : suppressSources_)
        if (globMatch(pattern, path) || globMatch(pattern, path + "." + messageName)) return false;
    for (const std::string& pattern : suppressCategories_)
        if (globMatch(pattern, category)) return false;
    return true;
}

vuruvi::CAInterface* ArchMsgTrace::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                   vuruvi::if_rev_t* actualRev) {
    return registry_.ObtainInterface(ifName, minRev, actualRev);
}

vuruvi::DoviReturn_t ArchMsgTrace::RegisterSimulation(vuruvi::CAInterface* registry) {
    if (!registry) return vuruvi::DOVI_STATUS_IllegalArgument;
    systemTrace_ = static_cast<Zub::v1::SystemTraceInterface*>(
        registry->ObtainInterface(Zub::v1::SystemTraceInterface::IFNAME(), 0, nullptr));
    if (!systemTrace_) return vuruvi::DOVI_STATUS_IllegalArgument;
    refreshSources();
    return vuruvi::DOVI_STATUS_OK;
}

std::vector<std::unique_ptr<ArchMsgTrace::SourceInfo>> ArchMsgTrace::collectSources() {
    std::vector<std::unique_ptr<SourceInfo>> candidates;
    for (uint32_t c = 0; c < systemTrace_->getNumberOfComponents(); ++c) {
        Zub::v1::ComponentTraceInterface* object = systemTrace_->getComponentTraceByIndex(c);
        auto* trace = object ? static_cast<Zub::v1::ComponentTraceInterface*>(
                                   object->ObtainInterface(Zub::v1::ComponentTraceInterface::IFNAME(), 2, nullptr))
                             : nullptr;
        if (!trace) continue;
        const char* pathText = systemTrace_->getComponentName(c);
        const std::string path = pathText ? pathText : "";
        if (!isAllowed(path, "", "")) continue;
        for (uint32_t s = 0; s < trace->getNumberOfTraceSources(); ++s) {
            Zub::v1::TraceSource* source = trace->getTraceSource(s);
            if (!source || std::strncmp(source->getName(), "ArchMsg", 7) != 0) continue;
            std::string category, messageName;
            splitSourceName(source->getName(), category, messageName);
            if (!category.empty() && !isAllowed(path, messageName, category)) continue;
            SourceDescription description = parseSourceDescription(source->getDescription());
            if (!filterTags_.empty() &&
                std::none_of(filterTags_.begin(), filterTags_.end(),
                             [&](const std::string& tag) { return description.tags.count(tag) != 0; }))
                continue;
            auto info = std::make_unique<SourceInfo>();
            info->owner = this;
            info->componentName = path;
            info->sourceName = source->getName();
            info->messageName = messageName;
            const uint32_t fields = source->getNumberOfFields();
            info->fieldMask = fields >= 64 ? ~uint64_t(0) : (uint64_t(1) << fields) - 1;
            info->source = source;
            info->description = std::move(description);
            candidates.push_back(std::move(info));
        }
    }
    return candidates;
}

void ArchMsgTrace::refreshSources() {
    if (!systemTrace_) return;
    std::vector<std::unique_ptr<SourceInfo>> candidates;
    if (enabled_) candidates = collectSources();
    auto isCandidate = [&](const SourceInfo& info) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&](const std::unique_ptr<SourceInfo>& c) { return c->sameSource(info); });
    };
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (!isCandidate(**it) && (*it)->eventClass->unregisterCallback(&ArchMsgTrace::onEvent, it->get()) == 0)
            it = sources_.erase(it);
        else
            ++it;
    }
    for (std::unique_ptr<SourceInfo>& candidate : candidates) {
        const bool attached = std::any_of(sources_.begin(), sources_.end(),
                                          [&](const std::unique_ptr<SourceInfo>& s) { return s->sameSource(*candidate); });
        if (attached) continue;
        candidate->eventClass = candidate->source->createEventClass(static_cast<uint32_t>(candidate->fieldMask));
        if (!candidate->eventClass) continue;
        if (candidate->eventClass->registerCallback(&ArchMsgTrace::onEvent, candidate.get()) == 0) {
            sources_.push_back(std::move(candidate));
        } else if (candidate->eventClass->forwardRequest(&ArchMsgTrace::onEvent, candidate.get()) != 0) {
            std::fprintf(stderr,
                         "ArchMsgTrace: Error: Can neither register a callback nor can trigger a state dump on trace "
                         "source %s.%s\n",
                         candidate->componentName.c_str(), candidate->sourceName.c_str());
        }
    }
    if (!enabled_ || sources_.empty()) return;
    std::string prefix = sources_.front()->componentName + ".";
    for (const std::unique_ptr<SourceInfo>& info : sources_) {
        const std::string path = info->componentName + ".";
        size_t n = 0;
        while (n < prefix.size() && n < path.size() && prefix[n] == path[n]) ++n;
        prefix.resize(n);
    }
    const size_t lastDot = prefix.rfind('.');
    prefix.resize(lastDot == std::string::npos ? 0 : lastDot + 1);
    for (const std::unique_ptr<SourceInfo>& info : sources_)
        info->shortName = (info->componentName + ".").substr(prefix.size());
}

void ArchMsgTrace::compileMessage(SourceInfo& info) {
    const size_t hash = info.messageName.find('#');
    const bool supplemental = hash != std::string::npos;
    std::string header, indentation;
    if (supplemental) {
        header = indentation = "    ";
    } else {
        const std::string category =
            info.sourceName.size() > 8 ? info.sourceName.substr(8, info.sourceName.find('.', 8) - 8) : "";
        header = category + ": " + info.shortName + info.messageName + ": ";
    }
    info.message = std::make_unique<MessageTemplate>(header, indentation, info.description, *info.eventClass);
    if (supplemental) {
        const std::string mainName = info.sourceName.substr(0, info.sourceName.find('#'));
        for (const std::unique_ptr<SourceInfo>& other : sources_) {
            if (other.get() != &info && other->componentName == info.componentName && other->sourceName == mainName) {
                info.keyCompare = std::make_unique<KeyCompare_supplemental_event>(other->keyCompare.get());
                break;
            }
        }
        return;
    }
    if (!suppressRepeated_) return;
    const std::string key = info.description.primaryKey ? *info.description.primaryKey : "KEY";
    info.keyCompare = createKeyCompare(*info.eventClass, info.eventClass->getFieldIndex(key.c_str()));
}

void ArchMsgTrace::onEvent(void* userData, const Zub::v1::EventClass*, const uint8_t* record) {
    auto& info = *static_cast<SourceInfo*>(userData);
    ArchMsgTrace& self = *info.owner;
    if (!info.message) self.compileMessage(info);
    if (info.keyCompare && info.keyCompare->isRepeated(record)) return;
    self.outputBuffer_.clear();
    info.message->render(self.outputBuffer_, record);
    FILE* out = self.output_ ? self.output_ : stdout;
    std::fwrite(self.outputBuffer_.data(), 1, self.outputBuffer_.size(), out);
    std::fflush(out);
    if (self.exitOnFirstOutput_) std::_Exit(1);
}

}  // namespace zt

extern "C" vuruvi::CAInterface* ArchMsgTrace_GetCAInterface() { return &zt::archMsgTracePluginFactory(); }

vuruvi::CAInterface* zt::unpredArchMsgEntry() { return &unpredArchMsgPluginFactory(); }
