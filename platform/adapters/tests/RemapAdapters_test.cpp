#include "AdapterTestSupport.h"

#include "platform/adapters/RemapAdapters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace adapter_test;
using namespace Tovo4_RD_Halvard_NMS;
using pv::TransactionAttributes;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr uint32_t kPriv = TransactionAttributes::kPrivileged;
constexpr uint32_t kNS = TransactionAttributes::kNonSecure;
constexpr uint32_t kExcl = TransactionAttributes::kExclusive;
constexpr uint32_t kDebug = TransactionAttributes::kDebug;

TEST(Squashers, EachTransactionIsRewrittenAndAskedAbout) {
    struct Case {
        const char* name;
        zt::ComponentFactory* (*factory)();
        zt::Params params;
        uint32_t in;
        uint32_t out;
        const char* printedPerRead;
    } cases[] = {
        {"exclusive read loses exclusive", &DEVudExclusiveSquasher_ComponentFactoryClass_new, {}, kExcl | kNS | kPriv,
         kNS | kPriv, ""},
        {"plain read passes", &DEVudExclusiveSquasher_ComponentFactoryClass_new, {}, kNS, kNS, ""},
        {"debug access changed alike", &DEVudExclusiveSquasher_ComponentFactoryClass_new, {}, kExcl | kDebug, kDebug,
         ""},
        {"secure read made non-secure", &DEVudSecureSquasher_ComponentFactoryClass_new, {}, kPriv, kPriv | kNS, ""},
        {"diagnostics print every transaction", &DEVudSecureSquasher_ComponentFactoryClass_new,
         {{"diagnostics", "1"}}, kNS, kNS, "dut: modified access to non-secure.\n"},
        {"disabled passes untouched and silent", &DEVudSecureSquasher_ComponentFactoryClass_new,
         {{"enable", "false"}, {"diagnostics", "4"}}, kPriv, kPriv, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path p(c.factory, c.params);
        p.start();
        CaptureStdout();
        // Two reads of one page: both are asked about, since decisions hold for one transaction.
        EXPECT_EQ(p.read(0x1000, c.in), pv::Tx_Result::OK);
        EXPECT_EQ(p.read(0x1004, c.in), pv::Tx_Result::OK);
        EXPECT_EQ(GetCapturedStdout(), std::string(c.printedPerRead) + c.printedPerRead);
        ASSERT_EQ(p.out.seen.size(), 2u);
        EXPECT_EQ(p.out.last().attributes & ~kDebug, c.out & ~kDebug);
        EXPECT_EQ(p.out.last().address, 0x1004u);
    }
}

// A debugger's change of `enable` reaches pages whose pass-through was already decided.
TEST(Squashers, EnablingTheSecureSquasherByDebuggerTakesEffectAtOnce) {
    Path p(&DEVudSecureSquasher_ComponentFactoryClass_new, {{"enable", "false"}});
    p.start();
    p.read(0x1000, kPriv);
    EXPECT_EQ(p.out.last().attributes & kNS, 0u);
    uint64_t on = 1;
    ASSERT_EQ(zt::DescriptorComponent::parameterWriteFunc(&p.component(), 0x100000C0, &on), 0);
    p.read(0x1004, kPriv);
    EXPECT_EQ(p.out.last().attributes & kNS, kNS);
}

// Each step: an action, then a privileged or unprivileged non-secure read of one page.
struct MapperStep {
    const char* action;  // "set", "clear", "init", "reset" or ""
    uint32_t in;
    bool secureOut;
    const char* printed;
};

TEST(PrivilegedToSecureMapper, EnableStateDecidesTheNextAccessAfterEveryChange) {
    const MapperStep steps[] = {
        {"", kPriv | kNS, false, ""},
        {"set", kPriv | kNS, true,
         "dut: Transformation of incoming Privileged transactions to 'Secure' world is enabled\n"},
        {"", kNS, false, ""},
        {"", kPriv, true, ""},
        {"set", kPriv | kNS, true,
         "dut: Transformation of incoming Privileged transactions to 'Secure' world is enabled\n"},
        {"clear", kPriv | kNS, false,
         "dut: Transformation of incoming Privileged transactions to 'Secure' world is disabled\n"},
        {"set", kPriv | kNS | kDebug, true,
         "dut: Transformation of incoming Privileged transactions to 'Secure' world is enabled\n"},
        // Init and reset switch it off: remembered answers must not outlive that.
        {"init", kPriv | kNS, false, ""},
        {"set", kPriv | kNS, true,
         "dut: Transformation of incoming Privileged transactions to 'Secure' world is enabled\n"},
        {"reset", kPriv | kNS, false, ""},
    };
    Path p(&Tovo2_Privileged_to_Secure_Mapper_ComponentFactoryClass_new, {{"diagnostics", "4"}});
    SignalDriver enable(p, "enable");
    p.start();
    for (const MapperStep& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " then read");
        CaptureStdout();
        const std::string action = s.action;
        if (action == "set")
            enable(kSet);
        else if (action == "clear")
            enable(kClear);
        else if (action == "init")
            p.engine.port.init();
        else if (action == "reset")
            p.engine.port.reset(0);
        EXPECT_EQ(p.read(0x2000, s.in & ~kDebug, s.in & kDebug), pv::Tx_Result::OK);
        EXPECT_EQ(GetCapturedStdout(), s.printed);
        EXPECT_EQ((p.out.last().attributes & kNS) == 0, s.secureOut || !(s.in & kNS));
        EXPECT_EQ(p.out.last().attributes & kPriv, s.in & kPriv);
    }
}

TEST(PrivilegedToSecureMapper, DiagnosticsBelowFourPrintNothing) {
    Path p(&Tovo2_Privileged_to_Secure_Mapper_ComponentFactoryClass_new, {{"diagnostics", "3"}});
    SignalDriver enable(p, "enable");
    p.start();
    CaptureStdout();
    enable(kSet);
    enable(kClear);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(PowerStateGate, PowerdownAbortsOrIgnoresUntilPowerReturnsOrReset) {
    struct Step {
        const char* action;  // "down", "up", "reset", "init", "ignore", ""
        bool ok;
        bool reachesMemory;
        std::vector<std::string> messages;
        const char* printed;
    } steps[] = {
        {"", true, true, {}, "dut: A transaction to SYSTOP domain.\n"},
        {"down", false, false, {"0 dut: Domain is power down, transaction will be aborted.\n"},
         "dut: Power state changed from power on to power down.\ndut: A transaction to SYSTOP domain.\n"},
        // The same value again: the remembered abort answers without asking.
        {"down", false, false, {}, ""},
        {"ignore", true, false, {"0 dut: Domain is power down, transaction will be ignored.\n"},
         "dut: A transaction to SYSTOP domain.\n"},
        {"up", true, true, {},
         "dut: Power state changed from power down to power on.\ndut: A transaction to SYSTOP domain.\n"},
        {"down", true, false, {"0 dut: Domain is power down, transaction will be ignored.\n"},
         "dut: Power state changed from power on to power down.\ndut: A transaction to SYSTOP domain.\n"},
        // Reset lets traffic through although powerdown stays Set, also on a page decided before.
        {"reset", true, true, {}, "dut: A transaction to SYSTOP domain.\n"},
        {"down", true, false, {"0 dut: Domain is power down, transaction will be ignored.\n"},
         "dut: Power state changed from power on to power down.\ndut: A transaction to SYSTOP domain.\n"},
        {"init", true, true, {}, "dut: A transaction to SYSTOP domain.\n"},
    };
    Path p(&Tovo2_PowerStateGate_ComponentFactoryClass_new, {{"diagnostics", "2"}});
    SignalDriver powerdown(p, "powerdown");
    p.start();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        const std::string action = s.action;
        p.messages.clear();
        const size_t before = p.out.seen.size();
        CaptureStdout();
        if (action == "down")
            powerdown(kSet);
        else if (action == "up")
            powerdown(kClear);
        else if (action == "reset")
            p.engine.port.reset(0);
        else if (action == "init")
            p.engine.port.init();
        else if (action == "ignore") {
            uint64_t ignore = 1;
            ASSERT_EQ(zt::DescriptorComponent::parameterWriteFunc(&p.component(), 0x100000C3, &ignore), 0);
        }
        EXPECT_EQ(p.read(0x3000, kNS) == pv::Tx_Result::OK, s.ok);
        EXPECT_EQ(GetCapturedStdout(), s.printed);
        EXPECT_EQ(p.out.seen.size() > before, s.reachesMemory);
        EXPECT_EQ(p.messages, s.messages);
    }
}

TEST(PowerStateGate, SameValueTwiceChangesNothingAndLowDiagnosticsStillWarn) {
    Path p(&Tovo2_PowerStateGate_ComponentFactoryClass_new, {{"diagnostics", "1"}});
    SignalDriver powerdown(p, "powerdown");
    p.start();
    CaptureStdout();
    powerdown(kClear);
    powerdown(kSet);
    powerdown(kSet);
    EXPECT_NE(p.read(0x3000), pv::Tx_Result::OK);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(p.messages.size(), 1u);
}

// The translator: a second probe on the mesh port.
struct Translator : Path {
    explicit Translator(const zt::Params& params)
        : Path(&Zirid_AddrTran_ComponentFactoryClass_new, params), enable(*this, "enable"),
          mesh(*this, "lattix_atrans_en") {
        port("lattix_devud_m").connect(lattix.port());
        page.connect(port("address_bits"));
        start();
    }
    void setPage(uint32_t value) { page[proto::Value::setValue](value); }

    SignalDriver enable;
    SignalDriver mesh;
    Value_93 page;
    Probe lattix;
};

constexpr uint64_t kChip = uint64_t(1) << 42;

TEST(AddressTranslator, RoutesByChipWindowAndMeshWindow) {
    struct Case {
        const char* name;
        zt::Params params;
        bool window;
        uint32_t page;
        bool mesh;
        uint64_t address;
        uint64_t out;
        bool onMesh;
    } cases[] = {
        {"chip offset only", {{"chip_id", "1"}}, false, 0, false, 0x12345678, 0x12345678 + kChip, false},
        {"chip length 44", {{"chip_id", "2"}, {"chip_addr_len", "44"}}, false, 0, false, 0x10, 0x10 + (2ull << 44),
         false},
        {"inside the 1 MB window the chip offset goes",
         {{"chip_id", "1"}, {"base_addr", "0x2B000000"}, {"block_size_in_bytes", "0x100000"}}, true, 0x123, false,
         0x2B0ABCD0, (0x123ull << 20) + 0xABCD0, false},
        {"one past the window keeps the chip offset",
         {{"chip_id", "1"}, {"base_addr", "0x2B000000"}, {"block_size_in_bytes", "0x100000"}}, true, 0x123, false,
         0x2B100000, 0x2B100000 + kChip, false},
        {"window off: no redirection", {{"base_addr", "0x2B000000"}, {"block_size_in_bytes", "0x100000"}}, false,
         0x123, false, 0x2B000010, 0x2B000010, false},
        // The end is a 64-bit sum: a window ending at 4 GiB holds its last page.
        {"window ending at 4 GiB", {{"base_addr", "0xFFF00000"}, {"block_size_in_bytes", "0x100000"}}, true, 0x7,
         false, 0xFFFFF010, (0x7ull << 20) + 0xFF010, false},
        {"mesh window",
         {{"lattix_base_addr_from_mscp", "0x40000000"}, {"lattix_reg_size_in_bytes", "0x40000000"}}, false, 0, true,
         0x40001230, 0x140001230, true},
        {"mesh offset is masked, not subtracted",
         {{"lattix_base_addr_from_mscp", "0x20000000"}, {"lattix_reg_size_in_bytes", "0x40000000"}}, false, 0, true,
         0x20000040, 0x140000000 + 0x20000040, true},
        {"mesh window of size 0 never matches", {}, false, 0, true, 0x40, 0x40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Translator t(c.params);
        if (c.window)
            t.enable(kSet);
        if (c.mesh)
            t.mesh(kSet);
        t.setPage(c.page);
        EXPECT_EQ(t.read(c.address), pv::Tx_Result::OK);
        const Probe& reached = c.onMesh ? t.lattix : t.out;
        const Probe& missed = c.onMesh ? t.out : t.lattix;
        ASSERT_EQ(reached.seen.size(), 1u);
        EXPECT_TRUE(missed.seen.empty());
        EXPECT_EQ(reached.last().address, c.out);
    }
}

TEST(AddressTranslator, EveryChangeDecidesTheSamePageAgain) {
    Translator t({{"base_addr", "0x2B000000"}, {"block_size_in_bytes", "0x100000"}, {"chip_id", "1"}});
    t.enable(kSet);
    t.setPage(0x10);
    struct Step {
        const char* name;
        std::function<void()> change;
        uint64_t out;
    } steps[] = {
        {"first", [] {}, 0x1000040},
        {"new page", [&] { t.setPage(0x20); }, 0x2000040},
        {"window off", [&] { t.enable(kClear); }, 0x2B000040 + kChip},
        {"chip id by debugger",
         [&] {
             uint64_t chip = 3;
             ASSERT_EQ(zt::DescriptorComponent::parameterWriteFunc(&t.component(), 0x100000AD, &chip), 0);
         },
         0x2B000040 + 3 * kChip},
        {"chip length by debugger, clamped to 46",
         [&] {
             uint64_t length = 63;
             ASSERT_EQ(zt::DescriptorComponent::parameterWriteFunc(&t.component(), 0x100000BB, &length), 0);
         },
         0x2B000040 + (3ull << 46)},
        {"window on again", [&] { t.enable(kSet); }, 0x2000040},
        {"reset keeps the inputs", [&] { t.engine.port.reset(0); }, 0x2000040},
        {"init clears the inputs", [&] { t.engine.port.init(); }, 0x2B000040 + (3ull << 46)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        t.read(0x2B000040);
        EXPECT_EQ(t.out.last().address, s.out);
    }
}

TEST(AddressTranslator, DiagnosticLinesAreComponentMessages) {
    Translator t({{"diagnostics", "1"}, {"base_addr", "0x2B000000"}, {"block_size_in_bytes", "0x100000"}});
    t.messages.clear();
    t.enable(kSet);
    t.setPage(0x5);
    t.read(0x2B100000);
    const std::vector<std::string> expected{
        "1 dut: Address Transaltion is Enabled\n",
        "1 dut: ADDR_47_20: 0x500000\n",
        "1 dut: Address from System Access Port: 0x2b100000\n",
        "1 dut: REMAP0_ADDR: 0x2b100000\n",
        "0 dut: Address : 0x2b100000 is not within the 1MB range [0x2b000000-0x2b100000]\n",
        "1 dut: REMAP1_ADDR: 0x2b100000\n",
    };
    EXPECT_EQ(t.messages, expected);
}

} // namespace
