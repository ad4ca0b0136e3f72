#pragma once
// The register window of a device, built from its constant table of rows: decode, the block's
// access policy, the rule of each register kind, refusals with their reports and traces, reset,
// checkpoint, and the register view a debugger sees. Bus accesses and debugger accesses take
// the same guarded path.

#include "framework/component/SerializationInterface.h"
#include "framework/component/TraceField.h"
#include "framework/devud/BusPorts.h"
#include "framework/registers/AccessPolicy.h"
#include "framework/registers/RegisterRow.h"
#include "framework/registers/ReportPolicy.h"
#include "vuruvi/Dovi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zt {

class DoviBase;
class ZTComponentTrace;

namespace registers {

// The guarded access every carrier of register accesses calls: the bus slave's device port
// today, a bus-slave access adapter or a debug delegate tomorrow.
class GuardedRegisterAccess {
public:
    struct Outcome {
        pv::Tx_Result bus;
        bool refused; // the register path refused the access (the bus may still complete)
    };
    // sizeLog2: 0 to 3 for 1 to 8 bytes; the value is in the access's own lanes.
    virtual Outcome guardedRead(uint64_t address, uint32_t sizeLog2, uint64_t& value, bool debug) = 0;
    virtual Outcome guardedWrite(uint64_t address, uint32_t sizeLog2, uint64_t value, bool debug) = 0;

protected:
    ~GuardedRegisterAccess() = default;
};

// Binds the four access behaviours of a device port (the side a bus slave in device mode
// calls) to a guarded access; debug behaviours pass as debug accesses.
void serveDevicePort(pv::Device& port, GuardedRegisterAccess& access);

// The trace of refused accesses: KIND (the refusal), READ, DEBUG, OFFSET, VALUE (written data),
// REGISTER and REASON.
class RefusalTrace
    : public trace_source_t<void(uint32_t, bool, bool, uint64_t, uint64_t, const char*, const char*)> {
public:
    RefusalTrace();
};

struct BlockSettings {
    std::string path;                        // the owner's name in reports
    AccessPolicy policy = kLaneReadsWordWrites;
    const ReportPolicy* reports = nullptr;   // null: every refusal silent
    const char* group = "Default";           // debug-view group of rows that name none
    const char* traceName = "RegisterAccessRefused"; // the refusal trace source
    uint32_t viewIdBase = 0;                 // register-view ids: this plus the offset
};

// A completed access, as the register path saw it, for devices that trace their own accesses.
struct AccessRecord {
    bool isRead;
    bool debug;
    bool view;        // from the debugger's register view
    uint64_t offset;  // of the access, low bits included
    uint64_t value;   // read: the register's whole value; write: the written data in its lanes
    uint64_t before;  // write: the stored value before the access
    uint64_t after;   // write: the stored value once every hook has run
    const char* name; // the register's row name
};

constexpr uint32_t kNoExtendedFeatures = 0xFFFFFFFFu;

class RegisterFileBase : public GuardedRegisterAccess {
public:
    RegisterFileBase(const RegisterFileBase&) = delete;
    RegisterFileBase& operator=(const RegisterFileBase&) = delete;

    Outcome guardedRead(uint64_t address, uint32_t sizeLog2, uint64_t& value, bool debug) override;
    Outcome guardedWrite(uint64_t address, uint32_t sizeLog2, uint64_t value, bool debug) override;

    // Every register to its reset value, in table order.
    void reset();
    // Saves or restores every stored register value under the register's name.
    void serialize(cp::SerializationInterface* serializer);

    // The register view: each shown register in table order (id: its offset), then the
    // extended-target-feature register "ETFR" with the given id, whose position in the view
    // becomes the adaptor's extended-features register number. The view must be the first
    // registers of the adaptor. Debugger accesses run the guarded path as debug accesses; a
    // write the path refuses answers DOVI_STATUS_PermissionDenied.
    void addRegisterView(DoviBase& adaptor, const std::string* extendedFeatures,
                         uint32_t extendedFeaturesId = kNoExtendedFeatures);

    // Publishes the refusal trace source among the component's sources.
    void addTraceSource(ZTComponentTrace& trace);

    // A reset value that only the device knows (from a parameter), replacing its row's for the
    // register at this offset from the next reset on.
    void setResetValue(uint32_t offset, uint64_t value);
    // Per-channel rows whose instance count comes from a parameter: clamped to the row's count.
    void setChannelCount(uint32_t rowOffset, uint64_t count);
    // The owner's current states, compared with each row's read and write states.
    void setStates(uint32_t mask) { states_ = mask; }
    void setDiagnostics(uint32_t level) { diagnostics_ = level; }
    void setMessageSink(std::function<void(uint32_t severity, const std::string& text)> sink) {
        messageSink_ = std::move(sink);
    }
    // The trace of refusals.
    void setRefusalObserver(std::function<void(const RefusalRecord&)> observer) { observer_ = std::move(observer); }
    // Every access that reached its register, after its effects.
    void setAccessObserver(std::function<void(const AccessRecord&)> observer) { accessObserver_ = std::move(observer); }

    // The stored value of the register at an offset, for the device's own code (which bypasses
    // every rule). Throws std::out_of_range for an offset without storage.
    uint64_t& at(uint32_t offset);
    uint64_t value(uint32_t offset) { return at(offset); }
    // The debugger's whole-register access by register id (the offset): a read answers what a
    // debug read of the bus would; a write the path refuses is DOVI_STATUS_PermissionDenied.
    vuruvi::DoviReturn_t debugRead(uint32_t offset, uint64_t& value);
    vuruvi::DoviReturn_t debugWrite(uint32_t offset, uint64_t value);
    // The same by register-view id (the block's view id base plus the offset).
    vuruvi::DoviReturn_t viewRead(uint32_t id, uint64_t& value);
    vuruvi::DoviReturn_t viewWrite(uint32_t id, uint64_t value);
    // Debug-view names of the instances, in view order.
    std::vector<std::string> viewNames() const;

protected:
    RegisterFileBase(std::vector<const RowInfo*> rows, std::vector<uint8_t> hooks, const BlockSettings& settings);
    ~RegisterFileBase() = default;

    virtual uint64_t callRead(uint32_t row, const RegisterAccess& access) = 0;
    virtual void callWrite(uint32_t row, const RegisterAccess& access) = 0;
    virtual bool callGate(uint32_t row, const RegisterAccess& access, Refusal& kind) = 0;

private:
    struct Instance {
        uint32_t row;
        uint32_t channel;
        uint32_t offset;
        int32_t slot; // storage index, -1 for none
        bool live;    // decoded: no earlier row claimed its offset
    };
    enum HookBits : uint8_t { kReadHook = 1, kWriteHook = 2, kGateHook = 4 };

    int32_t find(uint64_t address) const;
    Outcome readInstance(const Instance& in, uint32_t lane, uint32_t size, uint64_t& value, bool debug);
    Outcome writeInstance(const Instance& in, uint32_t lane, uint32_t size, uint64_t data, bool debug,
                          bool widen = false, bool unmerged = false);
    Outcome refuse(Refusal kind, bool isRead, bool debug, uint64_t offset, uint64_t value, const RowInfo* row);
    // The refusal a row's kind, state or debug rule gives, if any.
    bool refusalOf(const Instance& in, bool isRead, bool debug, Refusal& kind);
    // What a hook is told about an access to `in`, before the access's own values.
    RegisterAccess accessTo(const Instance& in, bool debug) const;
    void emit(const Report& report, const RefusalRecord& access);
    void traceAccess(bool isRead, bool debug, uint64_t address, uint64_t value, int32_t found);
    std::string instanceName(const Instance& in) const;

    std::vector<const RowInfo*> rows_;
    std::vector<uint8_t> hooks_;
    std::vector<uint32_t> activeCount_;
    std::vector<Instance> instances_;
    std::vector<uint64_t> values_;
    std::vector<std::pair<bool, uint64_t>> resetOverrides_; // per instance
    // Dense: one entry per word of the window; sparse: instances sorted by offset.
    std::vector<int32_t> dense_;
    std::vector<std::pair<uint64_t, int32_t>> sorted_;
    uint64_t base_ = 0;
    BlockSettings settings_;
    const ReportPolicy* reports_;
    uint32_t states_ = kAllStates;
    uint32_t diagnostics_ = 0;
    std::function<void(uint32_t, const std::string&)> messageSink_;
    std::function<void(const RefusalRecord&)> observer_;
    std::function<void(const AccessRecord&)> accessObserver_;
    bool viewAccess_ = false; // the access in progress comes from the register view
    RefusalTrace trace_;
};

// A device's register file: its table and the device whose member functions the rows name.
template <class Device>
class RegisterFile final : public RegisterFileBase {
public:
    template <size_t N>
    RegisterFile(Device& owner, const Row<Device> (&rows)[N], const BlockSettings& settings)
        : RegisterFileBase(infos(rows, N), hooks(rows, N), settings), owner_(owner), rows_(rows) {}

private:
    static std::vector<const RowInfo*> infos(const Row<Device>* rows, size_t n) {
        std::vector<const RowInfo*> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(&rows[i]);
        return out;
    }
    static std::vector<uint8_t> hooks(const Row<Device>* rows, size_t n) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(
                uint8_t((rows[i].readHook ? 1 : 0) | (rows[i].writeHook ? 2 : 0) | (rows[i].gateHook ? 4 : 0)));
        return out;
    }
    uint64_t callRead(uint32_t row, const RegisterAccess& access) override {
        return (owner_.*(rows_[row].readHook))(access);
    }
    void callWrite(uint32_t row, const RegisterAccess& access) override { (owner_.*(rows_[row].writeHook))(access); }
    bool callGate(uint32_t row, const RegisterAccess& access, Refusal& kind) override {
        return (owner_.*(rows_[row].gateHook))(access, kind);
    }

    Device& owner_;
    const Row<Device>* rows_;
};

} // namespace registers
} // namespace zt
