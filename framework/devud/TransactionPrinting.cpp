#include "framework/devud/TransactionPrinting.h"

#include <algorithm>
#include <ios>
#include <iomanip>

namespace {

// Restores base, fill and width however the printer leaves.
class FormatGuard {
public:
    explicit FormatGuard(std::ostream& out) : out_(out), flags_(out.flags()), fill_(out.fill()), width_(out.width()) {}
    ~FormatGuard() {
        out_.flags(flags_);
        out_.fill(fill_);
        out_.width(width_);
    }

private:
    std::ostream& out_;
    std::ios::fmtflags flags_;
    char fill_;
    std::streamsize width_;
};

void hex16(std::ostream& out, uint64_t v) { out << std::hex << std::setfill('0') << std::setw(16) << v << std::dec; }

void dumpBytes(std::ostream& out, const uint8_t* bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        out << ' ' << std::hex << std::setfill('0') << std::setw(2) << unsigned(bytes[i]) << std::dec;
}

const char* const kSpaceLower[] = {"s", "ns", "rt", "rl"};
const char* const kSpaceUpper[] = {"S", "N", "RT", "RL"};

bool bit(uint64_t word, unsigned n) { return (word >> n) & 1; }

const char* statusSuffix(int32_t status) {
    switch (status) {
    case 0: return "";
    case 1: return "-OK";
    case 2: return "-SLVERR";
    case 5: return "-WONT_PREFETCH";
    case 6: return "-DECERR";
    case 7: return "-EXABORT";
    case 10: return "-RESET_OCCURRED";
    default: return "-UNKNOWN-RESPONSE";
    }
}

} // namespace

namespace ACE {

std::ostream& printOperation(std::ostream& out, ace_operation_t operation) {
    return out << (operation < kOperationCount ? operationName(operation) : "<Error>");
}

} // namespace ACE

namespace pv {

std::ostream& printId(std::ostream& out, uint32_t id) {
    FormatGuard guard(out);
    return out << "id:" << std::dec << id;
}

std::ostream& printTransaction(std::ostream& out, const Transaction& tx) {
    FormatGuard guard(out);
    const TransactionAttributes& a = *tx.attributes;
    const uint32_t pas = a.pas();
    out << "id:" << std::dec << a.master_id << "-" << kSpaceLower[pas] << "-";
    hex16(out, tx.address);
    out << "-" << tx.payload->beatSize() << "Bx" << tx.payload->beat_count << "-";
    out << (a.has(TransactionAttributes::kInstruction) ? "I" : "i") << kSpaceUpper[pas]
        << (a.has(TransactionAttributes::kPrivileged) ? "P" : "p");
    if (a.has(TransactionAttributes::kLocked))
        out << "-lock";
    if (a.has(TransactionAttributes::kExclusive))
        out << "-excl";
    out << "-ic";
    for (int b = 3; b >= 0; --b)
        out << (bit(a.attributes, b) ? '1' : '0');
    out << "-oc";
    for (int b = 7; b >= 4; --b)
        out << (bit(a.attributes, b) ? '1' : '0');
    if (uint32_t user = static_cast<uint32_t>(a.user))
        out << "-u" << std::hex << user << std::dec;
    static const char* const kSelector[] = {"", "-ATSTranslatedAccess", "-NonStallable", "-TransFaultFlow"};
    return out << kSelector[a.translationSelector()];
}

std::ostream& printCacheAttributes(std::ostream& out, uint32_t c, bool transient, bool gathering, bool reordering) {
    if (bit(c, 2) || bit(c, 3)) {
        if (!bit(c, 1))
            return out << "[ERROR:" << (bit(c, 0) ? 'B' : 'b') << 'c' << (bit(c, 2) ? 'R' : 'r')
                       << (bit(c, 3) ? 'W' : 'w') << "]";
        if (!bit(c, 0))
            out << "WT";
        if (transient)
            out << "tr";
        if (bit(c, 2))
            out << "ra";
        if (bit(c, 3))
            out << "wa";
        return out << "C";
    }
    if (bit(c, 1))
        return out << (bit(c, 0) ? "NC" : "NC-NB");
    if (!bit(c, 0))
        return out << "SO";
    return out << (gathering && reordering ? "GRE" : reordering ? "nGRE" : "DV");
}

std::ostream& printAttributes(std::ostream& out, const TransactionAttributes& a) {
    FormatGuard guard(out);
    using A = TransactionAttributes;
    out << (a.has(A::kPrivileged) ? "P" : "p") << kSpaceUpper[a.pas()] << (a.has(A::kInstruction) ? "I" : "D");
    out << "-u0x" << std::hex << static_cast<uint32_t>(a.user) << "-m0x" << a.master_id << std::dec;
    static const char* const kDomain[] = {"", "-ish", "-ish-osh", "-sys"};
    out << kDomain[a.domain()] << "-";
    const bool gathering = a.outer() == 1 && a.has(A::kDeviceReordering) && a.has(A::kDeviceGathering);
    const bool reordering = a.outer() == 1 && a.has(A::kDeviceReordering);
    printCacheAttributes(out, a.inner(), a.has(A::kInnerTransient), gathering, reordering) << "-";
    printCacheAttributes(out, a.outer(), a.has(A::kOuterTransient), gathering, reordering);
    static const char* const kExtension[] = {"", "-PCIe", "-FarAtomic", "-AcceleratorAtomic"};
    if (a.extensionKind() < 4)
        out << kExtension[a.extensionKind()];
    if (a.has(A::kNonAddressRouted))
        out << "-non-address-routed";
    return out;
}

std::ostream& printAttributesWithFlags(std::ostream& out, const TransactionAttributes& a) {
    printAttributes(out, a);
    if (a.has(TransactionAttributes::kExclusive))
        out << "-ex";
    if (a.has(TransactionAttributes::kDebug))
        out << "-DEBUG";
    if (a.has(TransactionAttributes::kCacheMaintenance))
        out << "-CMO";
    return out;
}

std::ostream& operator<<(std::ostream& out, const TransactionAttributes& a) { return printAttributes(out, a); }

std::ostream& printFarAtomic(std::ostream& out, const FarAtomicRequest& r) {
    using namespace far_atomic;
    FormatGuard guard(out);
    const bool known = r.op <= atomic_compare_and_swap || r.op == atomic_metadata_op;
    out << (known ? operationName(r.op) : "<unknown>");
    if (r.op == atomic_add || (r.op >= atomic_signed_max && r.op <= atomic_unsigned_min))
        out << (r.big_endian ? "-be" : "-le");
    if (!r.isWellFormed())
        return out << "-NOT-WELL-FORMED-byte_size:" << std::dec << unsigned(r.size);
    if (r.op == atomic_compare_and_swap) {
        out << "-[cmp:";
        dumpBytes(out, r.operand, r.size);
        out << " repl:";
        dumpBytes(out, r.operand + r.size, r.size);
        out << "]";
    } else if (r.op != atomic_metadata_op) {
        out << "-";
        dumpBytes(out, r.operand, r.size);
    }
    if (r.prior_valid) {
        out << "-";
        dumpBytes(out, r.prior, r.size);
    } else if (r.returns_prior && (r.op < 8 || r.op > 15)) {
        out << "-returns-prior-value";
    }
    return out << (r.serviced ? statusSuffix(r.status) : "-service-not-found");
}

std::ostream& operator<<(std::ostream& out, const FarAtomicRequest& r) { return printFarAtomic(out, r); }

} // namespace pv

namespace pcie_service {

TranslationRequest::TranslationRequest(uint64_t address, uint32_t requestedCount, bool noWrite, bool requesterFlag,
                                       bool execute, bool privileged)
    : address(address), requested_count(requestedCount), no_write(noWrite), requester_flag(requesterFlag),
      execute(execute), privileged(privileged) {}

bool TranslationRequest::acceptRange(zt::range_t<uint64_t> range) {
    if (range.last < range.first)
        return false;
    const uint64_t size = range.last - range.first + 1; // 0: the whole space
    if (size != 0 && ((size & (size - 1)) != 0 || (range.first & (size - 1)) != 0))
        return false;
    if (entry_count != 0 && size != entry_size)
        return false;
    entry_size = size;
    return true;
}

bool TranslationRequest::addTranslation(uint32_t permissions, zt::range_t<uint64_t> range,
                                        const pv::TransactionAttributes* attributes, bool innerNoAllocate,
                                        bool outerNoAllocate, uint8_t inexpressible, bool bit21) {
    completion_status = 0;
    if (!acceptRange(range))
        return false;
    const uint32_t flags = permissions | (uint32_t(bit21) << 21) | (uint32_t(inexpressible) << 22) |
                           (uint32_t(outerNoAllocate) << 30) | (uint32_t(innerNoAllocate) << 31);
    entries.push_back({range.first, flags, attributes ? attributes->attributes : 0});
    ++entry_count;
    return true;
}

bool TranslationRequest::addFaultEntry(uint8_t value, bool global, zt::range_t<uint64_t> range,
                                       uint8_t inexpressible) {
    if (!acceptRange(range))
        return false;
    const uint32_t flags = (uint32_t(inexpressible) << 22) | (uint32_t(value) << 4) | (uint32_t(global) << 3);
    entries.push_back({range.first, flags, 0});
    ++entry_count;
    return true;
}

TranslationRequest::AllocationChanged TranslationRequest::entryAttributes(const TranslationEntry& entry, bool isWrite,
                                                                          pv::TransactionAttributes* out) const {
    pv::TransactionAttributes a;
    uint32_t w = entry.attributes;
    AllocationChanged changed{false, false};
    if ((w & 0xC) && bit(entry.flags, 31)) {
        w = (w & ~0xFu) | (w & 1) | 2 | (isWrite ? 8 : 4);
        changed.inner = true;
    }
    if ((w & 0xC0) && bit(entry.flags, 30)) {
        w = (w & ~0xF0u) | (w & 0x10) | 0x20 | (isWrite ? 0x80 : 0x40);
        changed.outer = true;
    }
    a.attributes = (w & ~pv::TransactionAttributes::kNonStallable) | pv::TransactionAttributes::kAtsTranslated;
    if (out)
        *out = a;
    return changed;
}

std::ostream& TranslationRequest::print(std::ostream& out) const {
    FormatGuard guard(out);
    hex16(out, address);
    out << "-" << (no_write ? "NW-" : "") << (privileged ? "P-" : "") << (execute ? "X-" : "") << (trusted ? "T-" : "");
    if (entry_count == 0) {
        out << "[0/" << requested_count << "]";
        if (completion_status == 1)
            out << "-UnsupportedRequest";
        else if (completion_status == 4)
            out << "-CompleterAbort";
        return out;
    }
    if (label)
        out << label << "-";
    out << "size:";
    hex16(out, entry_size);
    // A completion may hold fewer entries than were requested; print only those present.
    const uint32_t present = std::min<uint32_t>(requested_count, static_cast<uint32_t>(entries.size()));
    for (uint32_t i = 0; i < present; ++i) {
        const TranslationEntry& e = entries[i];
        const bool readOrWrite = (e.flags & 6) != 0;
        const bool wraps = entry_size != 0 && e.address + (entry_size - 1) < e.address;
        uint64_t shown = readOrWrite ? ((entry_size != 0 && !wraps) ? e.address : 1) : (entry_size == 0 ? 1 : 0);
        out << "-[" << i << "/" << requested_count << "]-";
        hex16(out, shown);
        uint32_t w = e.attributes;
        if ((w & 0xC) && bit(e.flags, 31))
            w = (w & ~0x4u) | 0xA;
        if ((w & 0xC0) && bit(e.flags, 30))
            w = (w & ~0x40u) | 0xA0;
        w = (w & ~pv::TransactionAttributes::kNonStallable) | pv::TransactionAttributes::kAtsTranslated;
        pv::TransactionAttributes adjusted;
        adjusted.attributes = w;
        const bool reordering = adjusted.isDeviceReordering(), gre = adjusted.isDeviceGRE();
        out << "-i" << printMemoryType(w & 0xF, bit(e.flags, 31), bit(w, 15), reordering, gre);
        out << "-o" << printMemoryType((w >> 4) & 0xF, bit(e.flags, 30), bit(w, 16), reordering, gre);
        static const char* const kDomain[] = {"nsh", "ish", "osh", "sys"};
        out << "-" << kDomain[(w >> 8) & 3] << "[" << (bit(e.flags, 2) ? 'r' : '-') << (bit(e.flags, 1) ? 'w' : '-')
            << (bit(e.flags, 0) ? 'x' : '-') << (bit(e.flags, 3) ? "G" : "") << "]";
        if (uint32_t code = (e.flags >> 22) & 0xFF)
            out << "-INEXPRESSIBLE:0x" << std::hex << std::setfill('0') << std::setw(2) << code << std::dec;
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const TranslationRequest& r) { return r.print(out); }

std::ostream& ATCInvalidateRequest::print(std::ostream& out) const {
    FormatGuard guard(out);
    out << "ATC_INV:[";
    printMaskedAddress(out, address, address_bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << address_bits) - 1);
    if (substream_id != -1)
        out << ", substreamid:0x" << std::hex << std::setfill('0') << std::setw(8) << uint32_t(substream_id)
            << std::dec;
    if (global)
        out << ", global";
    if (trusted)
        out << ", Trusted";
    return out << "]";
}

PRIRequest::PRIRequest(uint64_t address, uint32_t prgIndex, bool last, bool read, bool write, bool execute,
                       bool privileged)
    : address(address), prg_index(prgIndex), last(last), read(read), write(write), execute(execute),
      privileged(privileged) {}

std::ostream& PRIRequest::print(std::ostream& out) const {
    FormatGuard guard(out);
    out << "PRIRequest:[0x";
    hex16(out, address);
    out << "-index:" << prg_index << "-" << (last ? "L" : "") << (read ? "R" : "") << (write ? "W" : "")
        << (privileged ? "P" : "") << (execute ? "X" : "") << (trusted ? "-T" : "");
    return out << "]";
}

std::ostream& printResponseCode(std::ostream& out, PRIResponse::response_code_t code) {
    switch (code) {
    case PRIResponse::success: return out << "success";
    case PRIResponse::invalid_request: return out << "invalid_request";
    case PRIResponse::response_failure: return out << "response_failure";
    }
    return out << "UNKNOWN";
}

const char* printMemoryType(uint32_t c, bool noAllocate, bool transient, bool reordering, bool gre) {
    switch (c & 0xF) {
    case 0: return "nGnRnE";
    case 1: return gre ? "GRE" : reordering ? "nGRE" : "nGnRE";
    case 2: return "NC-NB";
    case 3: return "NC";
    case 4: return "reserved-4";
    case 5: return "reserved-5";
    case 8: return "reserved-8";
    case 9: return "reserved-9";
    case 12: return "reserved-12";
    case 13: return "reserved-13";
    default: break;
    }
    if (noAllocate)
        return (c & 1) ? "naWB" : "naWT";
    static const char* const kWords[2][16] = {
        {"", "", "", "", "", "", "raWT", "raWB", "", "", "waWT", "waWB", "", "", "rawaWT", "rawaWB"},
        {"", "", "", "", "", "", "raWTtr", "raWBtr", "", "", "waWTtr", "waWBtr", "", "", "rawaWTtr", "rawaWBtr"},
    };
    return kWords[transient][c & 0xF];
}

std::ostream& printMaskedAddress(std::ostream& out, uint64_t value, uint64_t mask) {
    static const char kDigits[] = "0123456789abcdef";
    for (int n = 15; n >= 0; --n) {
        const unsigned v = (value >> (4 * n)) & 0xF, m = (mask >> (4 * n)) & 0xF;
        if (m == 0xF) {
            out << kDigits[v];
        } else if (m == 0) {
            out << '-';
        } else {
            out << '[';
            for (int b = 3; b >= 0; --b)
                out << (!bit(m, b) ? '-' : bit(v, b) ? '1' : '0');
            out << ']';
        }
    }
    return out;
}

} // namespace pcie_service
