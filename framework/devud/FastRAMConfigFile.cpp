// The store's line-coded configuration file: one code character per line, then its arguments.

#include "framework/devud/FastRAM.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace FastRAM {
namespace {

constexpr size_t kLineLimit = 255;
constexpr size_t kMasterIdLimit = 63;

// Reads exactly `count` hexadecimal numbers (optional 0x) separated by blanks; nothing else may follow.
bool parseHexNumbers(const char* text, uint64_t* values, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
        errno = 0;
        char* end = nullptr;
        values[i] = std::strtoull(p, &end, 16);
        if (errno == ERANGE || end == p)
            return false;
        p = end;
        if (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            return false;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return *p == '\0';
}

unsigned long long high(uint64_t v) { return v >> 32; }
unsigned long long low(uint64_t v) { return v & 0xFFFFFFFF; }

} // namespace

bool BusMaster::setRange(uint64_t base, uint64_t size, uint8_t value) {
    const uint64_t addressSpace = uint64_t(1) << kAddressBits;
    if (base % kSlabSize)
        return storageError("range base must be aligned to slab size");
    if (size % kSlabSize)
        return storageError("range size must be aligned to slab size");
    if (size == 0)
        return storageError("range cannot be empty");
    if (base >= addressSpace)
        return storageError("range base outside of address space size");
    const uint64_t last = base + size - 1;
    if (last < base)
        return storageError("range wraps past the end of the 64-bit address space");
    if (last >= addressSpace)
        return storageError("range size outside of address space size");
    bool changed = false;
    {
        auto guard = lock();
        for (uint64_t i = base >> kSlabBits; i <= last >> kSlabBits; ++i) {
            changed |= rangeEnabled[i] != value;
            rangeEnabled[i] = value;
        }
    }
    if (changed && storageTrace)
        std::printf("FastRAM: %s range 0x%02llx_%08llx...%02llx_%08llx\n", value ? "Add" : "Remove", high(base),
                    low(base), high(last), low(last));
    return true;
}

bool BusMaster::addAliasRange(uint64_t a, uint64_t b, uint64_t size) {
    if (a % kSlabSize || b % kSlabSize)
        return storageError("aliased range bases must be aligned to slab size");
    if (size % kSlabSize)
        return storageError("aliased range size must be aligned to slab size");
    const uint64_t n = size >> kSlabBits, sa = a >> kSlabBits, sb = b >> kSlabBits;
    if (sa + n > kSlabCount || sb + n > kSlabCount)
        return storageError("aliased range overflows address space size");
    const uint64_t lo = sa < sb ? sa : sb, hi = sa < sb ? sb : sa;
    if (!(n >= 1 && lo != hi && lo + n - 1 < hi))
        return storageError("aliased ranges cannot be empty, equal or overlapping");
    addRange(a, size);
    addRange(b, size);
    auto guard = lock();
    for (Alias& entry : aliases) {
        if (entry.slabCount == n && entry.lowSlab == lo && entry.highSlab == hi)
            return true;
        if (entry.slabCount != 0)
            continue;
        entry = {lo, hi, n};
        if (storageTrace)
            std::printf("FastRAM: Alias range 0x%02llx_%08llx...%02llx_%08llx <=> 0x%02llx_%08llx...%02llx_%08llx\n",
                        high(a), low(a), high(a + size - 1), low(a + size - 1), high(b), low(b), high(b + size - 1),
                        low(b + size - 1));
        return true;
    }
    return storageError("alias range table full");
}

void BusMaster::printConfiguration(std::ostream& out) const {
    globalMonitor.printConfiguration(out, "FastRAM:   GlobalMonitor.");
}

void BusMaster::setTrace(bool on) {
    if (on == traceEnabled)
        return;
    if (traceEnabled)
        std::printf("FastRAM: Trace disabled\n");
    traceEnabled = storageTrace = on;
    if (!on)
        return;
    if (!constructionPrinted) {
        std::printf("FastRAM: CONSTRUCTED\n");
        std::printf("FastRAM: Address space size = %zu bits\n", size_t(kAddressBits));
        std::printf("FastRAM: Slab size          = %zu Mb\n", size_t(kSlabSize >> 20));
        std::printf("FastRAM: Page size          = %zu kb\n", size_t(kPageSize >> 10));
        constructionPrinted = true;
    }
    std::printf("FastRAM: Singleton size     = %zu kb\n", sizeof(BusMaster) / 1024);
    std::printf("FastRAM: Default GlobalMonitor configuration...\n");
    std::fflush(stdout);
    printConfiguration(std::cout);
    std::cout.flush();
}

bool BusMaster::parseLine(const char* line, uint64_t lineNumber) {
    const unsigned long long number = lineNumber;
    const char code = line[0];
    const char* args = line + 1;
    uint64_t v[3] = {};
    auto malformed = [&] {
        std::fprintf(stderr, "FastRAM: ERROR - Line %llu, malformed arguments for code '%c'\n", number, code);
        return false;
    };
    switch (code) {
    case '#': return true;
    case '+':
    case '-':
        if (!parseHexNumbers(args, v, 2))
            return malformed();
        return code == '+' ? addRange(v[0], v[1]) : removeRange(v[0], v[1]);
    case '=':
        if (!parseHexNumbers(args, v, 3))
            return malformed();
        return addAliasRange(v[0], v[1], v[2]);
    case 'A':
        std::printf("FastRAM: WARNING - option 'A' is now deprecated and will be removed in the next release.\n");
        allocateRam = true;
        if (storageTrace)
            std::printf("FastRAM: %s\n", "Allocate RAM");
        return true;
    case 'D':
        allocateRam = false;
        if (storageTrace)
            std::printf("FastRAM: %s\n", "Use platform DMI");
        return true;
    case 'M': {
        const char* p = args;
        while (*p == ' ' || *p == '\t')
            ++p;
        const size_t length = std::strcspn(p, " \t\r\n");
        if (length == 0)
            return malformed();
        if (masterIds.size() >= kMaxMasterIds) {
            std::fprintf(stderr, "FastRAM: ERROR - too many master ids\n");
            return false;
        }
        masterIds.emplace_back(p, length < kMasterIdLimit ? length : kMasterIdLimit);
        if (traceEnabled) {
            if (masterIds.back() == "ALL")
                std::printf("FastRAM: Enable ALL masters\n");
            else
                std::printf("FastRAM: Enable masters with an id containing '%s'\n", masterIds.back().c_str());
        }
        return true;
    }
    case 'Q': setTrace(false); return true;
    case 'S':
        locking = globalMonitor.locking = false;
        if (traceEnabled)
            std::printf("FastRAM: Configured for single-threaded use only\n");
        return true;
    case 'T': setTrace(true); return true;
    case 'g':
        std::printf("FastRAM: WARNING: Global monitor configuration may not match IP being modelled.\n");
        keepGlobalMonitorConfig = true;
        return true;
    default:
        std::fprintf(stderr, "FastRAM: ERROR - Line %llu, Unrecognised code '%c'\n", number, code);
        return false;
    }
}

bool BusMaster::parseConfig(std::FILE* file, const std::string&) {
    char buffer[kLineLimit + 2];
    bool ok = true;
    for (uint64_t lineNumber = 1; std::fgets(buffer, sizeof(buffer), file); ++lineNumber) {
        const size_t length = std::strlen(buffer);
        if (length > 0 && buffer[length - 1] != '\n' && !std::feof(file)) {
            // The rest of an over-long line is not a line of its own.
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
            std::fprintf(stderr, "FastRAM: ERROR - Line %llu, longer than %zu characters\n",
                         (unsigned long long)lineNumber, kLineLimit);
            ok = false;
            continue;
        }
        if (!parseLine(buffer, lineNumber)) {
            if (std::strchr("+-=", buffer[0]))
                std::fprintf(stderr, "FastRAM: ERROR - Line %llu failed\n", (unsigned long long)lineNumber);
            ok = false;
        }
    }
    std::fflush(stdout);
    configRead = true;
    return ok;
}

void BusMaster::parseConfigFile(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (!file) {
        std::fprintf(stderr, "FastRAM: ERROR - Could not open '%s'\n", name.c_str());
        endProcess();
    }
    const bool ok = parseConfig(file, name);
    std::fclose(file);
    if (!ok) {
        std::fprintf(stderr, "FastRAM: ERROR - exit because of configuration failure in '%s'\n", name.c_str());
        endProcess();
    }
}

} // namespace FastRAM
