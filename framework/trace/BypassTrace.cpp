#include "framework/trace/BypassTrace.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/StringUtils.h"

namespace qz {

namespace {

// Labels are built once per source, so an event costs a few insertions per field.
struct SourceRecord {
    zt::EventSourceBase* source;
    bool noFields = true;
    std::string fullName;
    std::vector<std::string> labels;
    uint64_t enumMask = 0;
};

SourceRecord& rec(void* handle) { return *static_cast<SourceRecord*>(handle); }

}  // namespace

struct OstreamBypassTraceConsumer::impl_t {
    std::vector<zt::EventSourceBase*> sources;
    std::ostream* out;
    bool detachOnDestruction;
    bool saved = false;
    std::ios::fmtflags flags{};
    std::streamsize width = 0;
    char fill = ' ';
    int32_t format;
    bool showHidden;

    void add(zt::EventSourceBase* source) {
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    }
    void save() {
        if (saved) return;
        flags = out->flags();
        width = out->width();
        fill = out->fill();
        saved = true;
    }
    const std::string& label(void* handle, uint32_t field) {
        SourceRecord& r = rec(handle);
        return r.labels.at(std::min<size_t>(field, r.labels.size() - 1));
    }
};

OstreamBypassTraceConsumer::OstreamBypassTraceConsumer(std::ostream* out, int32_t format, bool detachOnDestruction,
                                                       bool showHidden)
    : impl_(new impl_t{{}, out, detachOnDestruction, false, {}, 0, ' ', format, showHidden}) {}

OstreamBypassTraceConsumer::~OstreamBypassTraceConsumer() {
    if (!impl_->detachOnDestruction) return;
    const std::vector<zt::EventSourceBase*> sources = impl_->sources;
    for (zt::EventSourceBase* s : sources) s->setBypassConsumer(nullptr, nullptr, false);
}

void OstreamBypassTraceConsumer::registerSource(zt::EventSourceBase* source) {
    auto* r = new SourceRecord{source, true, {}, {}, 0};
    if (!impl_->out) {
        source->setBypassConsumer(this, r, false);
        impl_->add(source);
        return;
    }
    source->setBypassConsumer(this, r, true);
    impl_->add(source);
    const uint32_t n = source->getNumberOfFields();
    r->noFields = n == 0;
    r->fullName = source->getFullName();
    if (impl_->format == 1) zt::replaceAll(r->fullName, "<UNKNOWN COMPONENT>.", "");
    if (r->noFields) {
        r->labels.push_back(r->fullName + ": ");
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        r->labels.push_back((i == 0 ? r->fullName + ": " : std::string(" ")) + source->getFieldName(i) + ": ");
        if (impl_->format == 1 && i < 64 && source->field(i).getNumberOfEnumElements()) r->enumMask |= uint64_t(1) << i;
    }
}

void OstreamBypassTraceConsumer::unregisterSource(zt::EventSourceBase* source, void* handle) {
    auto& list = impl_->sources;
    auto it = std::find(list.begin(), list.end(), source);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
    delete static_cast<SourceRecord*>(handle);
}

void OstreamBypassTraceConsumer::attachSource(zt::EventSourceBase* source) {
    source->setBypassConsumer(this, nullptr, false);
    impl_->add(source);
}

void OstreamBypassTraceConsumer::attachHiddenSource(zt::EventSourceBase* source) {
    if (impl_->showHidden) attachSource(source);
}

void OstreamBypassTraceConsumer::writeInteger(void* handle, uint32_t field, uint64_t value) {
    std::ostream& out = *impl_->out;
    impl_->save();
    if (impl_->format != 0 && impl_->format != 1) return;
    out << impl_->label(handle, field);
    SourceRecord& r = rec(handle);
    if (impl_->format == 1 && field < 64 && (r.enumMask >> field) & 1) {
        if (const char* name = r.source->field(field).lookupEnum(static_cast<uint32_t>(value))) {
            out << name;
            return;
        }
        out << "?";
    }
    out << "0x" << std::hex << std::nouppercase << value;
}

void OstreamBypassTraceConsumer::writeBool(void* handle, uint32_t field, bool value) {
    *impl_->out << impl_->label(handle, field) << (value ? "Y" : "N");
}

void OstreamBypassTraceConsumer::writeText(void* handle, uint32_t field, const char* value) {
    *impl_->out << impl_->label(handle, field) << (value ? value : "");
}

void OstreamBypassTraceConsumer::writePointer(void* handle, uint32_t field, const void* value) {
    *impl_->out << impl_->label(handle, field) << value;
}

void OstreamBypassTraceConsumer::writeBytes(void* handle, uint32_t field, const void* bytes, uint64_t length) {
    std::ostream& out = *impl_->out;
    const char fill = out.fill();
    const std::streamsize width = out.width();
    const std::ios::fmtflags flags = out.flags();
    SourceRecord& r = rec(handle);
    if (field == 0) out << r.fullName << ":";
    out << " " << r.source->getFieldName(field) << "[" << std::dec << length << "]: " << std::hex << std::setfill('0');
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (uint64_t i = 0; i < length; ++i) out << (i ? ":" : "") << std::setw(2) << unsigned(b[i]);
    out.fill(fill);
    out.width(width);
    out.flags(flags);
}

void OstreamBypassTraceConsumer::endEvent(void* handle) {
    std::ostream& out = *impl_->out;
    if (rec(handle).noFields) out << rec(handle).labels.front();
    if (impl_->saved) {
        out.flags(impl_->flags);
        out.width(impl_->width);
        out.fill(impl_->fill);
        impl_->saved = false;
    }
    out << std::endl;
}

void installBypassPrinter() {
    zt::setBypassConsumerMaker([](int32_t format) -> zt::BypassTraceConsumer* {
        std::string value;
        const bool showHidden = QZEnvironmentVariables::try_get_env("ZARARAD_SHOW_HIDDEN_TRACE_SOURCES", value, true) &&
                                std::strtoll(value.c_str(), nullptr, 0) != 0;
        // Never destroyed: sources destroyed at exit still unregister from it.
        static auto* consumer = new OstreamBypassTraceConsumer(&std::cerr, format, false, showHidden);
        return consumer;
    });
}

}  // namespace qz
