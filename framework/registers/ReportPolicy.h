#pragma once
// What a block says when it refuses an access, and where it says it. The texts live with the
// block that owns them; the window only fills in the access.

#include "framework/devud/Transaction.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zt {
namespace registers {

enum class Refusal : uint8_t { Reserved, Aborted, Unimplemented, WrongDirection, StateMask };
constexpr uint32_t kRefusalKinds = 5;
const char* refusalName(Refusal kind);

enum class Sink : uint8_t { None, StandardOutput, StandardError, ComponentMessage };

// Message severities of the component message port.
constexpr uint32_t kWarning = 0, kInfo = 1, kDebug = 2;

// One report. The text's fields: {path} the owner's path, {name} the register, {reason} the
// row's reason text, {offset} and {value} in lower-case hexadecimal, {offset3} zero-filled to
// three digits. Shown when the owner's diagnostics level is above `threshold` (-1: always).
struct Report {
    const char* text = nullptr;
    int32_t threshold = -1;
    Sink sink = Sink::None;
    uint32_t severity = kInfo;
};

// What the bus and the trace hear of a refused access.
struct RefusalRecord {
    Refusal kind;
    bool isRead;
    bool debug;
    uint64_t offset;
    uint64_t value; // written data, or 0 for reads
    const char* name;   // "" when no register is there
    const char* reason; // "" when the row gives none
};

struct ReportPolicy {
    // Indexed by Refusal. By default a refusal is silent and the bus completes (reads give 0,
    // writes are dropped), except an abort, which is a bus error.
    Report refusedReads[kRefusalKinds];
    Report refusedWrites[kRefusalKinds];
    pv::Tx_Result busResult[kRefusalKinds] = {pv::Tx_Result::OK, pv::Tx_Result::SLVERR, pv::Tx_Result::OK,
                                              pv::Tx_Result::OK, pv::Tx_Result::OK};
    // Every accepted access, reported before its effect.
    Report everyRead;
    Report everyWrite;
};

// Fills a report's text; exposed for the tests of block texts.
std::string formatReport(const char* text, const std::string& path, const RefusalRecord& access);

} // namespace registers
} // namespace zt
