#include "framework/registers/RegisterFile.h"

#include "framework/component/Assert.h"
#include "framework/debug/DoviBase.h"
#include "framework/trace/ComponentTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zt {
namespace registers {

namespace {

using pv::Tx_Result;

// Windows up to this many words decode through a dense index.
constexpr uint64_t kDenseWords = 16384;

const ReportPolicy& silentPolicy() {
    static const ReportPolicy policy;
    return policy;
}

uint64_t laneMask(uint32_t size) { return size >= 8 ? ~uint64_t(0) : (uint64_t(1) << (size * 8)) - 1; }

uint32_t attributeOf(Kind kind) {
    switch (kind) {
    case Kind::ReadOnly: return vuruvi::DOVI_REG_READ_ONLY;
    case Kind::WriteOnly: return vuruvi::DOVI_REG_WRITE_ONLY;
    default: return vuruvi::DOVI_REG_READ_WRITE;
    }
}

const trace_source_details::source_decl kRefusalTrace{
    "RegisterAccessRefused",
    "A register access the register path refused.\nDISPLAY %{DEBUG:(|debug )}%{READ:(write|read)} at %{OFFSET:x} "
    "(%{REGISTER:s}) refused: %{KIND:d}",
    {{"KIND",
      "Why the access was refused",
      {{0, "reserved"}, {1, "aborted"}, {2, "unimplemented"}, {3, "wrong direction"}, {4, "state mask"}}},
     {"READ", "The access is a read"},
     {"DEBUG", "The access is a debugger's"},
     {"OFFSET", "Offset in the register window"},
     {"VALUE", "Written data (0 for reads)"},
     {"REGISTER", "Register name, empty where no register is"},
     {"REASON", "The register's reason text"}}};

} // namespace

RefusalTrace::RefusalTrace() : trace_source_t(kRefusalTrace) {}

void RegisterFileBase::addTraceSource(ZTComponentTrace& trace) {
    if (settings_.traceName && *settings_.traceName)
        trace_.setName(settings_.traceName);
    trace_.define();
    trace.registerEventSource(&trace_);
}

void serveDevicePort(pv::Device& port, GuardedRegisterAccess& access) {
    struct Serve {
        static Tx_Result read(void* self, pv::ReadTransaction tx, bool debug) {
            const int32_t w = tx.payload->width_log2;
            if (w < 0 || w > 3)
                return Tx_Result::SLVERR;
            uint64_t value = 0;
            const GuardedRegisterAccess::Outcome o =
                static_cast<GuardedRegisterAccess*>(self)->guardedRead(tx.address, uint32_t(w), value, debug);
            if (o.bus == Tx_Result::OK)
                std::memcpy(tx.payload->data, &value, size_t(1) << w);
            return o.bus;
        }
        static Tx_Result write(void* self, pv::WriteTransaction tx, bool debug) {
            const int32_t w = tx.payload->width_log2;
            if (w < 0 || w > 3)
                return Tx_Result::SLVERR;
            uint64_t value = 0;
            std::memcpy(&value, tx.payload->data, size_t(1) << w);
            return static_cast<GuardedRegisterAccess*>(self)->guardedWrite(tx.address, uint32_t(w), value, debug).bus;
        }
    };
    port.read.bind(&access, [](void* self, pv::ReadTransaction tx) { return Serve::read(self, tx, false); });
    port.debugRead.bind(&access, [](void* self, pv::ReadTransaction tx) { return Serve::read(self, tx, true); });
    port.write.bind(&access, [](void* self, pv::WriteTransaction tx) { return Serve::write(self, tx, false); });
    port.debugWrite.bind(&access, [](void* self, pv::WriteTransaction tx) { return Serve::write(self, tx, true); });
}

RegisterFileBase::RegisterFileBase(std::vector<const RowInfo*> rows, std::vector<uint8_t> hooks,
                                   const BlockSettings& settings)
    : rows_(std::move(rows)),
      hooks_(std::move(hooks)),
      settings_(settings),
      reports_(settings.reports ? settings.reports : &silentPolicy()) {
    // Expand every row into its instances; the first row to claim a word keeps it.
    uint64_t first = ~uint64_t(0), end = 0;
    for (uint32_t r = 0; r < rows_.size(); ++r) {
        const RowInfo& row = *rows_[r];
        // Registers sit on word boundaries; a table that says otherwise is a defect of the model.
        ZT_ASSERT(row.offset % 4 == 0 && (row.count < 2 || (row.stride % 4 == 0 && row.stride >= row.bytes())));
        activeCount_.push_back(row.count);
        for (uint32_t c = 0; c < row.count; ++c) {
            const uint32_t offset = row.offset + c * row.stride;
            instances_.push_back({r, c, offset, -1, false});
            first = std::min<uint64_t>(first, offset);
            end = std::max<uint64_t>(end, uint64_t(offset) + row.bytes());
        }
    }
    for (Instance& in : instances_)
        if (rows_[in.row]->hasStorage())
            in.slot = static_cast<int32_t>(values_.size()), values_.push_back(0);
    // Partners share the storage of the row at their partner offset (same channel).
    for (Instance& in : instances_) {
        const RowInfo& row = *rows_[in.row];
        if (row.partner == kNoPartner)
            continue;
        const uint32_t target = row.partner + in.channel * row.stride;
        for (const Instance& other : instances_)
            if (other.offset == target && other.slot >= 0) {
                in.slot = other.slot;
                break;
            }
        // A set or clear half whose partner holds no value would change nothing.
        ZT_ASSERT(in.slot >= 0);
    }
    base_ = instances_.empty() ? 0 : first & ~uint64_t(3);
    const uint64_t words = instances_.empty() ? 0 : (end - base_ + 3) / 4;
    auto claims = [&](auto place) {
        for (int32_t i = 0; i < int32_t(instances_.size()); ++i) {
            const Instance& in = instances_[i];
            for (uint32_t b = 0; b < rows_[in.row]->bytes(); b += 4)
                place((uint64_t(in.offset) + b) & ~uint64_t(3), i);
        }
    };
    if (words <= kDenseWords) {
        dense_.assign(words, -1);
        claims([&](uint64_t address, int32_t i) {
            int32_t& slot = dense_[(address - base_) / 4];
            if (slot < 0)
                slot = i;
        });
    } else {
        claims([&](uint64_t address, int32_t i) { sorted_.push_back({address, i}); });
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        sorted_.erase(std::unique(sorted_.begin(), sorted_.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      sorted_.end());
    }
    // A row that lost its offset to an earlier one is neither decoded, shown nor saved.
    for (int32_t i = 0; i < int32_t(instances_.size()); ++i)
        instances_[i].live = find(instances_[i].offset) == i;
    reset();
}

int32_t RegisterFileBase::find(uint64_t address) const {
    if (address < base_)
        return -1;
    if (sorted_.empty()) {
        const uint64_t word = (address - base_) / 4;
        return word < dense_.size() ? dense_[word] : -1;
    }
    const uint64_t aligned = address & ~uint64_t(3);
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), aligned,
                               [](const std::pair<uint64_t, int32_t>& e, uint64_t a) { return e.first < a; });
    return it != sorted_.end() && it->first == aligned ? it->second : -1;
}

// --- The guarded path ---

GuardedRegisterAccess::Outcome RegisterFileBase::guardedRead(uint64_t address, uint32_t sizeLog2, uint64_t& value,
                                                            bool debug) {
    value = 0;
    if (!settings_.policy.read.accepts(address, sizeLog2))
        return {Tx_Result::SLVERR, false};
    const int32_t found = find(address);
    traceAccess(true, debug, address, 0, found);
    if (found < 0)
        return refuse(Refusal::Unimplemented, true, debug, address, 0, nullptr);
    const Instance& in = instances_[found];
    const uint32_t lane = static_cast<uint32_t>(address - in.offset);
    if (lane != 0 && settings_.policy.read.alignment == Alignment::Exact)
        return refuse(Refusal::Unimplemented, true, debug, address, 0, nullptr);
    return readInstance(in, lane, 1u << sizeLog2, value, debug);
}

GuardedRegisterAccess::Outcome RegisterFileBase::guardedWrite(uint64_t address, uint32_t sizeLog2, uint64_t value,
                                                             bool debug) {
    if (!settings_.policy.write.accepts(address, sizeLog2))
        return {Tx_Result::SLVERR, false};
    const uint32_t size = 1u << sizeLog2;
    const uint64_t data = value & laneMask(size);
    const int32_t found = find(address);
    traceAccess(false, debug, address, data, found);
    if (found < 0)
        return refuse(Refusal::Unimplemented, false, debug, address, data, nullptr);
    const Instance& in = instances_[found];
    const uint32_t lane = static_cast<uint32_t>(address - in.offset);
    if (lane != 0 && settings_.policy.write.alignment == Alignment::Exact)
        return refuse(Refusal::Unimplemented, false, debug, address, data, nullptr);
    return writeInstance(in, lane, size, data, debug, settings_.policy.write.widen, settings_.policy.write.unmerged);
}

// Every access the policy accepts is reported before it has any effect, refusals included.
void RegisterFileBase::traceAccess(bool isRead, bool debug, uint64_t address, uint64_t value, int32_t found) {
    const Report& report = isRead ? reports_->everyRead : reports_->everyWrite;
    if (!report.text)
        return;
    const char* name = found < 0 ? "" : rows_[instances_[found].row]->name;
    emit(report, RefusalRecord{Refusal::Reserved, isRead, debug, address, value, name, ""});
}

bool RegisterFileBase::refusalOf(const Instance& in, bool isRead, bool debug, Refusal& kind) {
    const RowInfo& row = *rows_[in.row];
    switch (row.kind) {
    case Kind::Reserved: kind = Refusal::Reserved; return true;
    case Kind::Unimplemented: kind = Refusal::Unimplemented; return true;
    case Kind::Abort: kind = Refusal::Aborted; return true;
    case Kind::WriteOnly:
        if (isRead) {
            kind = Refusal::WrongDirection;
            return true;
        }
        break;
    case Kind::ReadOnly:
        if (!isRead) {
            kind = Refusal::WrongDirection;
            return true;
        }
        break;
    default: break;
    }
    if (debug && row.debug == DebugRule::Refuse) {
        kind = Refusal::WrongDirection;
        return true;
    }
    if (((isRead ? row.readStates : row.writeStates) & states_) == 0) {
        kind = Refusal::StateMask;
        return true;
    }
    if (hooks_[in.row] & kGateHook) {
        return callGate(in.row, accessTo(in, debug), kind);
    }
    return false;
}

RegisterAccess RegisterFileBase::accessTo(const Instance& in, bool debug) const {
    RegisterAccess access;
    access.offset = in.offset;
    access.channel = in.channel;
    access.debug = debug;
    access.view = viewAccess_;
    return access;
}

GuardedRegisterAccess::Outcome RegisterFileBase::readInstance(const Instance& in, uint32_t lane, uint32_t size,
                                                             uint64_t& value, bool debug) {
    const RowInfo& row = *rows_[in.row];
    value = 0;
    // Never past the register's own bytes.
    if (lane + size > row.bytes())
        return {Tx_Result::SLVERR, false};
    if (in.channel >= activeCount_[in.row])
        return refuse(Refusal::Unimplemented, true, debug, uint64_t(in.offset) + lane, 0, nullptr);
    Refusal kind;
    if (refusalOf(in, true, debug, kind))
        return refuse(kind, true, debug, uint64_t(in.offset) + lane, 0, &row);
    uint64_t v = row.readsZero || in.slot < 0 ? 0 : values_[in.slot];
    if ((hooks_[in.row] & kReadHook) && !(debug && row.debug == DebugRule::Peek)) {
        RegisterAccess access = accessTo(in, debug);
        access.value = v;
        access.size = size;
        v = callRead(in.row, access);
    }
    value = (v >> (lane * 8)) & laneMask(size);
    if (accessObserver_)
        accessObserver_(AccessRecord{true, debug, viewAccess_, uint64_t(in.offset) + lane, v, v, v, row.name});
    return {Tx_Result::OK, false};
}

GuardedRegisterAccess::Outcome RegisterFileBase::writeInstance(const Instance& in, uint32_t lane, uint32_t size,
                                                              uint64_t data, bool debug, bool widen, bool unmerged) {
    const RowInfo& row = *rows_[in.row];
    const uint32_t accessSize = size;
    const uint32_t accessLane = lane;
    if (widen && lane == 0) {
        size = row.bytes();
        data &= laneMask(std::min(accessSize, size));
    }
    if (unmerged && lane + size <= row.bytes()) {
        data = (data & laneMask(size)) << (lane * 8);
        lane = 0;
        size = row.bytes();
    }
    if (lane + size > row.bytes())
        return {Tx_Result::SLVERR, false};
    if (in.channel >= activeCount_[in.row])
        return refuse(Refusal::Unimplemented, false, debug, uint64_t(in.offset) + lane, data, nullptr);
    Refusal kind;
    if (refusalOf(in, false, debug, kind))
        return refuse(kind, false, debug, uint64_t(in.offset) + lane, data, &row);
    const uint64_t lanes = laneMask(size) << (lane * 8);
    const uint64_t written = (data << (lane * 8)) & lanes;
    const uint64_t m = row.writeMask & row.widthMask() & lanes;
    const uint64_t old = in.slot < 0 ? 0 : values_[in.slot];
    uint64_t now = old;
    switch (row.kind) {
    case Kind::WriteOneToClear:
    case Kind::Clear: now = old & ~(written & m); break;
    case Kind::Set: now = old | (written & m); break;
    default: now = (old & ~m) | (written & m); break;
    }
    if (in.slot >= 0)
        values_[in.slot] = now;
    if ((hooks_[in.row] & kWriteHook) && !(debug && row.debug == DebugRule::Peek)) {
        RegisterAccess access = accessTo(in, debug);
        access.value = now;
        access.previous = old;
        access.written = written;
        access.size = accessSize;
        callWrite(in.row, access);
    }
    if (accessObserver_)
        accessObserver_(AccessRecord{false, debug, viewAccess_, uint64_t(in.offset) + accessLane, written, old,
                                     in.slot < 0 ? now : values_[in.slot], row.name});
    return {Tx_Result::OK, false};
}

GuardedRegisterAccess::Outcome RegisterFileBase::refuse(Refusal kind, bool isRead, bool debug, uint64_t offset,
                                                       uint64_t value, const RowInfo* row) {
    const RefusalRecord record{kind,   isRead, debug, offset, value, row ? row->name : "",
                               row && row->reason ? row->reason : ""};
    const uint32_t k = static_cast<uint32_t>(kind);
    emit(isRead ? reports_->refusedReads[k] : reports_->refusedWrites[k], record);
    trace_.fire(k, isRead, debug, offset, value, record.name, record.reason);
    if (observer_)
        observer_(record);
    return {reports_->busResult[k], true};
}

void RegisterFileBase::emit(const Report& report, const RefusalRecord& access) {
    if (!report.text || report.sink == Sink::None)
        return;
    if (report.threshold >= 0 && int64_t(diagnostics_) <= report.threshold)
        return;
    const std::string text = formatReport(report.text, settings_.path, access);
    switch (report.sink) {
    case Sink::StandardOutput:
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        break;
    case Sink::StandardError: std::fputs(text.c_str(), stderr); break;
    case Sink::ComponentMessage:
        if (messageSink_)
            messageSink_(report.severity, text);
        else
            std::fputs(text.c_str(), stderr);
        break;
    case Sink::None: break;
    }
}

// --- State ---

void RegisterFileBase::setResetValue(uint32_t offset, uint64_t value) {
    const int32_t found = find(offset);
    if (found < 0 || instances_[found].offset != offset)
        throw std::out_of_range("no register at offset " + std::to_string(offset));
    resetOverrides_.resize(instances_.size());
    resetOverrides_[found] = {true, value};
}

void RegisterFileBase::reset() {
    for (size_t i = 0; i < instances_.size(); ++i) {
        const Instance& in = instances_[i];
        const RowInfo& row = *rows_[in.row];
        if (in.slot < 0 || row.partner != kNoPartner || !in.live)
            continue;
        uint64_t value = row.channelResets ? row.channelResets[in.channel] : row.resetValue;
        if (i < resetOverrides_.size() && resetOverrides_[i].first)
            value = resetOverrides_[i].second;
        values_[in.slot] = value & row.widthMask();
    }
}

void RegisterFileBase::serialize(cp::SerializationInterface* serializer) {
    serializer->start_object("registers");
    for (const Instance& in : instances_) {
        if (in.slot < 0 || rows_[in.row]->partner != kNoPartner || !in.live)
            continue;
        const std::string name = instanceName(in);
        serializer->field(name.c_str(), &values_[in.slot]);
    }
    serializer->end_object("registers");
}

void RegisterFileBase::setChannelCount(uint32_t rowOffset, uint64_t count) {
    for (uint32_t r = 0; r < rows_.size(); ++r)
        if (rows_[r]->offset == rowOffset)
            activeCount_[r] = static_cast<uint32_t>(std::min<uint64_t>(count, rows_[r]->count));
}

uint64_t& RegisterFileBase::at(uint32_t offset) {
    const int32_t found = find(offset);
    if (found < 0 || instances_[found].offset != offset || instances_[found].slot < 0)
        throw std::out_of_range("no register stored at offset " + std::to_string(offset));
    return values_[instances_[found].slot];
}

std::string RegisterFileBase::instanceName(const Instance& in) const {
    const RowInfo& row = *rows_[in.row];
    std::string name = row.name;
    const size_t mark = name.find("%u");
    const std::string number = std::to_string(in.channel + row.nameBase);
    if (mark != std::string::npos)
        name.replace(mark, 2, number);
    else if (row.count > 1)
        name += "[" + number + "]";
    return name;
}

std::vector<std::string> RegisterFileBase::viewNames() const {
    std::vector<std::string> names;
    for (const Instance& in : instances_)
        if (in.live && rows_[in.row]->shown && in.channel < activeCount_[in.row])
            names.push_back(instanceName(in));
    return names;
}

// --- Debug view ---

namespace {

struct ViewDelegates {
    static vuruvi::DoviReturn_t read(void* self, uint32_t id, uint64_t* words, bool) {
        auto* file = static_cast<RegisterFileBase*>(self);
        return file->viewRead(id, words[0]);
    }
    static vuruvi::DoviReturn_t write(void* self, uint32_t id, uint64_t* words, bool) {
        auto* file = static_cast<RegisterFileBase*>(self);
        return file->viewWrite(id, words[0]);
    }
    static vuruvi::DoviReturn_t text(void* self, uint32_t, std::string& out, bool) {
        const auto* source = static_cast<const std::string*>(self);
        if (source && &out != source)
            out = *source;
        return vuruvi::DOVI_STATUS_OK;
    }
};

} // namespace

vuruvi::DoviReturn_t RegisterFileBase::debugRead(uint32_t offset, uint64_t& value) {
    const int32_t found = find(offset);
    if (found < 0 || instances_[found].offset != offset)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    const Instance& in = instances_[found];
    value = 0;
    // The view marks write-only registers; the base reads them before every debugger write.
    if (rows_[in.row]->kind != Kind::WriteOnly) {
        traceAccess(true, true, offset, 0, found);
        viewAccess_ = true;
        readInstance(in, 0, rows_[in.row]->bytes(), value, true);
        viewAccess_ = false;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t RegisterFileBase::debugWrite(uint32_t offset, uint64_t value) {
    const int32_t found = find(offset);
    if (found < 0 || instances_[found].offset != offset)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    const Instance& in = instances_[found];
    traceAccess(false, true, offset, value, found);
    viewAccess_ = true;
    const Outcome o = writeInstance(in, 0, rows_[in.row]->bytes(), value, true);
    viewAccess_ = false;
    return o.refused || o.bus != Tx_Result::OK ? vuruvi::DOVI_STATUS_PermissionDenied : vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t RegisterFileBase::viewRead(uint32_t id, uint64_t& value) {
    if (id < settings_.viewIdBase)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    return debugRead(id - settings_.viewIdBase, value);
}

vuruvi::DoviReturn_t RegisterFileBase::viewWrite(uint32_t id, uint64_t value) {
    if (id < settings_.viewIdBase)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    return debugWrite(id - settings_.viewIdBase, value);
}

void RegisterFileBase::addRegisterView(DoviBase& adaptor, const std::string* extendedFeatures,
                                       uint32_t extendedFeaturesId) {
    uint32_t position = 0;
    for (const Instance& in : instances_) {
        const RowInfo& row = *rows_[in.row];
        if (!in.live || !row.shown || in.channel >= activeCount_[in.row])
            continue;
        DoviRegisterDescription d;
        d.name = instanceName(in);
        d.groups = row.group ? row.group : settings_.group;
        d.id = settings_.viewIdBase + in.offset;
        d.bitsWide = row.width;
        d.description = row.description;
        d.attribute = attributeOf(row.kind);
        DoviRegisterDelegates delegates;
        delegates.wordRead = {this, &ViewDelegates::read};
        delegates.wordWrite = {this, &ViewDelegates::write};
        if (adaptor.AddRegister(d, delegates))
            ++position;
    }
    if (extendedFeaturesId == kNoExtendedFeatures)
        return;
    DoviRegisterDescription etfr;
    etfr.name = "ETFR";
    etfr.groups = "ExtendedTargetFeatureRegisterGroup";
    etfr.id = extendedFeaturesId;
    etfr.bitsWide = 0;
    etfr.display = vuruvi::DOVI_REGTYPE_STRING;
    etfr.description = "Extended Target Features";
    etfr.attribute = vuruvi::DOVI_REG_READ_ONLY;
    etfr.hasSideEffects = true;
    etfr.groupFlag = true;
    DoviRegisterDelegates delegates;
    delegates.textRead = {const_cast<std::string*>(extendedFeatures), &ViewDelegates::text};
    if (adaptor.AddRegister(etfr, delegates)) {
        adaptor.features().nExtendedTargetFeaturesRegNumValid = true;
        adaptor.features().nExtendedTargetFeaturesRegNum = position;
    }
}

// --- Reports ---

const char* refusalName(Refusal kind) {
    static const char* const names[kRefusalKinds] = {"reserved", "aborted", "unimplemented", "wrong direction",
                                                     "state mask"};
    return names[static_cast<uint32_t>(kind)];
}

std::string formatReport(const char* text, const std::string& path, const RefusalRecord& access) {
    std::string out;
    char number[32];
    for (const char* p = text; *p;) {
        const char* close = *p == '{' ? std::strchr(p, '}') : nullptr;
        if (!close) {
            out += *p++;
            continue;
        }
        const std::string field(p + 1, close);
        if (field == "path")
            out += path;
        else if (field == "name")
            out += access.name;
        else if (field == "reason")
            out += access.reason;
        else if (field == "offset" || field == "offset3" || field == "value") {
            const bool isValue = field == "value";
            std::snprintf(number, sizeof(number), field == "offset3" ? "%03llx" : "%llx",
                          static_cast<unsigned long long>(isValue ? access.value : access.offset));
            out += number;
        } else {
            out.append(p, close + 1);
        }
        p = close + 1;
    }
    return out;
}

} // namespace registers
} // namespace zt
