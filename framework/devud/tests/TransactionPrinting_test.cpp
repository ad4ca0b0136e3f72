#include "framework/devud/TransactionPrinting.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using A = pv::TransactionAttributes;

template <class F>
std::string text(F&& print) {
    std::ostringstream out;
    print(out);
    return out.str();
}

std::string transactionText(uint64_t address, const A& attributes, int32_t widthLog2, uint32_t beats) {
    pv::TransactionPayload payload;
    payload.width_log2 = widthLog2;
    payload.beat_count = beats;
    pv::Transaction tx{address, &payload, &attributes};
    return text([&](std::ostream& o) { pv::printTransaction(o, tx); });
}

A attributes(uint32_t word, uint32_t master, uint64_t user = 0) {
    A a;
    a.attributes = word;
    a.master_id = master;
    a.user = user;
    return a;
}

TEST(TransactionPrinting, OneLineTransactionForms) {
    const struct {
        uint64_t address;
        A attributes;
        int32_t widthLog2;
        uint32_t beats;
        const char* expected;
    } cases[] = {
        {0x80001000, attributes(A::kNonSecure, 5), 2, 1, "id:5-ns-0000000080001000-4Bx1-iNp-ic0000-oc0000"},
        {0x10, attributes(0, 1), -1, 0, "id:1-s-0000000000000010-0Bx0-iSp-ic0000-oc0000"},
        {0, attributes(A::kNonSecure | A::kNSE | A::kInstruction | A::kPrivileged | A::kLocked | A::kExclusive | 0x5A, 7,
                       0x5000000ABull),
         3, 4, "id:7-rl-0000000000000000-8Bx4-IRLP-lock-excl-ic1010-oc0101-uab"},
        {0, attributes(A::kNSE | A::kAtsTranslated, 2), 0, 1, "id:2-rt-0000000000000000-1Bx1-iRTp-ic0000-oc0000-ATSTranslatedAccess"},
        {0, attributes(A::kNonStallable, 2), 0, 1, "id:2-s-0000000000000000-1Bx1-iSp-ic0000-oc0000-NonStallable"},
        {0, attributes(A::kNonStallable | A::kAtsTranslated, 2), 0, 1,
         "id:2-s-0000000000000000-1Bx1-iSp-ic0000-oc0000-TransFaultFlow"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, transactionText(c.address, c.attributes, c.widthLog2, c.beats));
}

TEST(TransactionPrinting, AttributeForms) {
    const struct {
        A attributes;
        bool withFlags;
        const char* expected;
    } cases[] = {
        {attributes(A::kPrivileged | A::kNonSecure | (1u << 8) | 0xFF, 0x10), false, "PND-u0x0-m0x10-ish-rawaC-rawaC"},
        {attributes(2u << 8 | 0x22, 1), false, "pSD-u0x0-m0x1-ish-osh-NC-NB-NC-NB"},
        {attributes(3u << 8 | 0x3C | A::kInstruction, 1), false, "pSI-u0x0-m0x1-sys-[ERROR:bcRW]-NC"},
        {attributes(0x11 | A::kDeviceGathering, 1), false, "pSD-u0x0-m0x1-DV-DV"},
        {attributes(0x11 | A::kDeviceGathering | A::kDeviceReordering, 1), false, "pSD-u0x0-m0x1-GRE-GRE"},
        {attributes(0x11 | A::kDeviceReordering, 1), false, "pSD-u0x0-m0x1-nGRE-nGRE"},
        {attributes(0x76 | A::kInnerTransient | A::kNonAddressRouted, 1, 0x200000012ull), false,
         "pSD-u0x12-m0x1-WTtrraC-raC-FarAtomic-non-address-routed"},
        {attributes(A::kExclusive | A::kDebug | A::kCacheMaintenance, 1, 0x500000000ull), true,
         "pSD-u0x0-m0x1-SO-SO-ex-DEBUG-CMO"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, text([&](std::ostream& o) {
                      c.withFlags ? pv::printAttributesWithFlags(o, c.attributes) : o << c.attributes;
                  }));
    }
}

TEST(TransactionPrinting, OperationNamesAndIds) {
    EXPECT_EQ("ReadNoSnoop", text([](std::ostream& o) { ACE::printOperation(o, ACE::ReadNoSnoop); }));
    EXPECT_EQ("DebugWrite", text([](std::ostream& o) { ACE::printOperation(o, ACE::DebugWrite); }));
    EXPECT_EQ("<Error>", text([](std::ostream& o) { ACE::printOperation(o, ACE::ace_operation_t(24)); }));
    EXPECT_EQ("id:4294967295", text([](std::ostream& o) { pv::printId(o, 0xFFFFFFFF); }));
}

TEST(TransactionPrinting, FarAtomicForms) {
    const uint8_t one[] = {1, 0, 0, 0};
    pv::FarAtomicRequest add(far_atomic::atomic_add, false, true, one, 4);
    add.prior[0] = 5;
    add.prior_valid = add.serviced = 1;
    add.status = 1;
    EXPECT_EQ("atomic_add-le- 01 00 00 00- 05 00 00 00-OK", text([&](std::ostream& o) { o << add; }));

    const uint8_t cas[] = {1, 2, 3, 4};
    pv::FarAtomicRequest swap(far_atomic::atomic_compare_and_swap, true, true, cas, 2);
    EXPECT_EQ("atomic_compare_and_swap-[cmp: 01 02 repl: 03 04]-service-not-found",
              text([&](std::ostream& o) { o << swap; }));

    pv::FarAtomicRequest max(far_atomic::atomic_signed_max, true, true, one, 1);
    max.serviced = 1;
    max.status = 99;
    EXPECT_EQ("atomic_signed_max-be- 01-returns-prior-value-UNKNOWN-RESPONSE", text([&](std::ostream& o) { o << max; }));

    pv::FarAtomicRequest bad;
    bad.op = 12;
    bad.size = 3;
    EXPECT_EQ("<unknown>-NOT-WELL-FORMED-byte_size:3", text([&](std::ostream& o) { o << bad; }));
}

TEST(TransactionPrinting, TranslationRequestWithoutEntries) {
    pcie_service::TranslationRequest r(0x1000, 2, true, false, true, true);
    r.trusted = 1;
    EXPECT_EQ("0000000000001000-NW-P-X-T-[0/2]", text([&](std::ostream& o) { o << r; }));
    r.setCompleterAbort();
    EXPECT_EQ("0000000000001000-NW-P-X-T-[0/2]-CompleterAbort", text([&](std::ostream& o) { o << r; }));
    r.setUnsupportedRequest();
    EXPECT_EQ("0000000000001000-NW-P-X-T-[0/2]-UnsupportedRequest", text([&](std::ostream& o) { o << r; }));
}

TEST(TransactionPrinting, TranslationRequestEntries) {
    pcie_service::TranslationRequest r(0x2000, 3, false, false);
    r.label = "atc";
    A wb = attributes(0xFF | (3u << 8), 0);
    EXPECT_FALSE(r.addTranslation(6, {0x1000, 0x2FFF}, &wb, false, false, 0, false));
    EXPECT_TRUE(r.addTranslation(6, {0x2000, 0x3FFF}, &wb, true, false, 0, false));
    EXPECT_FALSE(r.addTranslation(6, {0x4000, 0x4FFF}, &wb, false, false, 0, false)); // size differs
    EXPECT_TRUE(r.addFaultEntry(0x7F, true, {0x4000, 0x5FFF}, 0x11));
    // Three were requested but two are present: only those two are listed.
    EXPECT_EQ("0000000000002000-atc-size:0000000000002000"
              "-[0/3]-0000000000002000-inaWB-orawaWB-sys[rw-]"
              "-[1/3]-0000000000000000-inGnRnE-onGnRnE-nsh[---G]-INEXPRESSIBLE:0x11",
              text([&](std::ostream& o) { o << r; }));

    pv::TransactionAttributes access;
    auto changed = r.entryAttributes(r.entries[0], true, &access);
    EXPECT_TRUE(changed.inner);
    EXPECT_FALSE(changed.outer);
    EXPECT_EQ(0xFBu, access.attributes & 0xFF);
    EXPECT_TRUE(access.has(A::kAtsTranslated));
}

TEST(TransactionPrinting, ServiceRecords) {
    pcie_service::ATCInvalidateRequest inv;
    inv.address = 0x12345678;
    inv.address_bits = 14;
    inv.substream_id = 3;
    inv.global = inv.trusted = 1;
    EXPECT_EQ("ATC_INV:[------------[--01]678, substreamid:0x00000003, global, Trusted]",
              text([&](std::ostream& o) { inv.print(o); }));
    inv.address_bits = 64;
    inv.substream_id = -1;
    inv.global = inv.trusted = 0;
    EXPECT_EQ("ATC_INV:[0000000012345678]", text([&](std::ostream& o) { inv.print(o); }));

    pcie_service::PRIRequest pri(0xABC000, 9, true, true, false, true, true);
    pri.trusted = 1;
    EXPECT_EQ("PRIRequest:[0x0000000000abc000-index:9-LRPX-T]", text([&](std::ostream& o) { pri.print(o); }));

    using R = pcie_service::PRIResponse;
    EXPECT_EQ(-1, R(4, R::success).pasid);
    EXPECT_EQ("response_failure", text([](std::ostream& o) { pcie_service::printResponseCode(o, R::response_failure); }));
    EXPECT_EQ("UNKNOWN", text([](std::ostream& o) { pcie_service::printResponseCode(o, R::response_code_t(7)); }));

    EXPECT_STREQ("rawaWBtr", pcie_service::printMemoryType(15, false, true, false, false));
    EXPECT_STREQ("naWT", pcie_service::printMemoryType(14, true, false, false, false));
    EXPECT_STREQ("reserved-12", pcie_service::printMemoryType(12, false, false, false, false));
}

TEST(TransactionPrinting, StreamFormatIsRestored) {
    std::ostringstream out;
    out << std::hex << std::setfill('*');
    pv::printId(out, 10);
    out << ' ' << 255;
    EXPECT_EQ("id:10 ff", out.str());
    EXPECT_EQ('*', out.fill());
}

} // namespace
