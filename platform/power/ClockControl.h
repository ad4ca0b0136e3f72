#pragma once
// The clock-control registers of the power integration blocks: one table of members (block,
// offset, name, kind, ...) and one write function per kind. A write never stores what was
// written: it rebuilds the value from the kind's fields, each requested field copied into its
// current field, drives the block's clock outputs and reports. Switching takes no time.

#include "framework/component/StandardPorts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS::power {

enum class ClockBlock : uint8_t { Cluster, Debug, System };

enum class ClockKind : uint8_t {
    SelectorWithOutputs,   // 8-bit selection driving enable and selection outputs
    SelectorWithDelay,     // 8-bit selection and a delay
    NarrowReserved,        // 2-bit selection whose value 3 is reserved
    NarrowWithDelay,       // 2-bit selection and a delay
    NarrowSilent,          // 2-bit selection, no message
    Divider,               // 5-bit divider
    NibbleDivider,         // 4-bit divider in bits 7:4
    NibbleNewDivider,      // the same, reported as "new divider"
    NibbleDividerWithDelay,
    Modulator,             // a core's rate numerator and denominator
};

// Which of the cluster block's clock outputs a member drives.
enum class ClockOutputs : uint8_t { None, Cluster, Core };

struct ClockMember {
    ClockBlock block;
    uint32_t offset;
    const char* name;
    const char* message;  // the name reports use
    ClockKind kind;
    bool hexadecimal;     // base of the numbers after "clksel: ", "divider: " and "delay: "
    int32_t capBit;       // bit of the cluster's CAP that makes the clock synchronous, or -1
    ClockOutputs outputs;
    uint32_t core;        // core members: the core's number
    uint32_t resetWrite;  // what reset writes; the cluster clock's two take their parameters
};

// Every clock-control member of a block in reset order; core members are expanded per core.
const std::vector<ClockMember>& clockMembers(ClockBlock block);
const ClockMember* findClockMember(ClockBlock block, uint32_t offset);

// What a block gives the operations: its reports, its synchronous clocks and its outputs.
class ClockHost {
public:
    virtual std::string clockPath() = 0;
    virtual uint32_t clockDiagnostics() = 0;
    virtual void clockReport(uint32_t severity, const std::string& text) = 0;
    virtual bool synchronous(int32_t capBit) = 0;
    virtual bool clusterSync() { return false; }
    // Unbound outputs are skipped by the host.
    virtual void driveEnable(ClockOutputs, uint32_t, zt::Signal::State) {}
    virtual void driveSelect(ClockOutputs, uint32_t, uint32_t) {}
    virtual void driveRate(ClockOutputs, uint32_t, uint32_t, uint32_t) {}

protected:
    ~ClockHost() = default;
};

// The stored clock-control values of one block, with its clock-force state.
class ClockBank {
public:
    ClockBank(ClockBlock block, ClockHost& host);

    bool decodes(uint32_t offset) const;
    uint32_t read(uint32_t offset);
    // False when the offset is none of the bank's.
    bool write(uint32_t offset, uint32_t value);
    // Writes every member's reset value through its operation, in table order; the cluster
    // clock's selection and divider come from the block's parameters.
    void reset(uint32_t clusterClksel = 0, uint32_t clusterClkdiv = 0);
    // The stored value, without the read-back rule.
    uint32_t stored(uint32_t offset) const;

private:
    uint32_t apply(const ClockMember& m, uint32_t v);
    uint32_t selector(const ClockMember& m, uint32_t v);
    uint32_t divider(const ClockMember& m, uint32_t v);
    uint32_t modulator(const ClockMember& m, uint32_t v);
    void report(const std::string& text, uint32_t severity = 1);
    std::string number(uint32_t value, bool hexadecimal) const;
    uint32_t& value(uint32_t offset);

    ClockBlock block_;
    ClockHost& host_;
    const std::vector<ClockMember>& members_;
    std::vector<uint32_t> values_;
    // The cluster's force flag; the system block's force mask.
    uint32_t force_ = 0;
};

} // namespace Tovo4_RD_Halvard_NMS::power
