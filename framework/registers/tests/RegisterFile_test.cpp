#include "framework/registers/RegisterFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using pv::Tx_Result;
using namespace zt::registers;

// A block with one register of each kind and two hooks that record what they are told.
struct Device {
    std::vector<RegisterAccess> writes;
    uint64_t counter = 0x1000;

    uint64_t readCounter(const RegisterAccess& a) { return counter + a.channel; }
    void wrote(const RegisterAccess& a) { writes.push_back(a); }

    static constexpr uint64_t kIds[4] = {0x0D, 0xF0, 0x05, 0xB1};
    static constexpr Row<Device> kRows[] = {
        Row<Device>(0x00, "DATA").reset(0x44332211),
        Row<Device>(0x04, "CTRL").mask(0x0000FF0F).reset(0xA0000000).onWrite(&Device::wrote),
        Row<Device>(0x08, "STATUS").w1c().reset(0xFF),
        Row<Device>(0x0C, "ID").ro().reset(0x12345678),
        Row<Device>(0x10, "CMD").wo().onWrite(&Device::wrote),
        Row<Device>(0x14, "FLAGSSET").set(),
        Row<Device>(0x18, "FLAGSCLR").clear(0x14).raz(),
        Row<Device>(0x1C, "SPARE").reserved("kept for a later revision"),
        Row<Device>(0x20, "TEST").unimplemented("test logic is not modelled"),
        Row<Device>(0x24, "SECURE").abort("secure only"),
        Row<Device>(0x28, "COUNT").ro().onRead(&Device::readCounter).debugRule(DebugRule::Peek),
        Row<Device>(0x30, "WIDE").bits(64).reset(0x8877665544332211),
        Row<Device>(0x40, "CH%uVAL").channels(4, 8, 1).reset(7),
        Row<Device>(0x40, "SHADOW").reset(0xDEAD), // the first row at an offset stays
        Row<Device>(0x60, "LOCKED").states(0x1, 0x1),
        Row<Device>(0x64, "NODEBUG").debugRule(DebugRule::Refuse),
        Row<Device>(0x68, "MACLOW").ro().hidden().reset(0xF7000001),
        Row<Device>(0xFF0, "CellID").ro().bits(8).channels(4, 4).resets(kIds),
    };
};

struct Fixture : ::testing::Test {
    Device device;
    std::vector<RefusalRecord> refusals;
    std::vector<std::pair<uint32_t, std::string>> messages;

    std::unique_ptr<RegisterFile<Device>> make(const AccessPolicy& policy, const ReportPolicy* reports = nullptr) {
        BlockSettings settings;
        settings.path = "board.dev";
        settings.policy = policy;
        settings.reports = reports;
        auto file = std::make_unique<RegisterFile<Device>>(device, Device::kRows, settings);
        file->setRefusalObserver([this](const RefusalRecord& r) { refusals.push_back(r); });
        file->setMessageSink([this](uint32_t level, const std::string& text) { messages.push_back({level, text}); });
        return file;
    }
};

uint32_t log2Of(uint32_t size) { return size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3; }

TEST_F(Fixture, EachPolicyAcceptsItsWidthsAndAlignmentsAndReturnsTheRegistersLanes) {
    struct Case {
        const char* policy;
        const AccessPolicy* rules;
        bool isRead;
        uint64_t address;
        uint32_t size;
        Tx_Result result;
        uint64_t value; // read: what returns; write: DATA afterwards
    } cases[] = {
        {"lanes", &kLaneReadsWordWrites, true, 0x00, 4, Tx_Result::OK, 0x44332211},
        {"lanes", &kLaneReadsWordWrites, true, 0x01, 1, Tx_Result::OK, 0x22},
        {"lanes", &kLaneReadsWordWrites, true, 0x02, 2, Tx_Result::OK, 0x4433},
        {"lanes", &kLaneReadsWordWrites, true, 0x03, 2, Tx_Result::SLVERR, 0},
        {"lanes", &kLaneReadsWordWrites, true, 0x02, 4, Tx_Result::SLVERR, 0},
        {"lanes", &kLaneReadsWordWrites, true, 0x00, 8, Tx_Result::SLVERR, 0},
        {"lanes", &kLaneReadsWordWrites, false, 0x00, 4, Tx_Result::OK, 0xCAFEF00D},
        {"lanes", &kLaneReadsWordWrites, false, 0x00, 2, Tx_Result::SLVERR, 0x44332211},
        {"lanes", &kLaneReadsWordWrites, false, 0x01, 1, Tx_Result::SLVERR, 0x44332211},
        {"words", &kWordsOnly, true, 0x01, 1, Tx_Result::SLVERR, 0},
        {"words", &kWordsOnly, true, 0x00, 2, Tx_Result::SLVERR, 0},
        {"words", &kWordsOnly, true, 0x00, 4, Tx_Result::OK, 0x44332211},
        {"words", &kWordsOnly, false, 0x00, 4, Tx_Result::OK, 0xCAFEF00D},
        {"narrow at words", &kNarrowAtWords, false, 0x00, 1, Tx_Result::OK, 0xEE}, // zero-extended
        {"narrow at words", &kNarrowAtWords, false, 0x00, 2, Tx_Result::OK, 0xBEEE},
        {"narrow at words", &kNarrowAtWords, false, 0x02, 2, Tx_Result::SLVERR, 0x44332211},
        {"exact", &kAnyWidthExact, false, 0x00, 1, Tx_Result::OK, 0xEE},
        {"exact", &kAnyWidthExact, false, 0x00, 8, Tx_Result::OK, 0xCAFEBEEE}, // its low 32 bits
        {"exact", &kAnyWidthExact, false, 0x01, 1, Tx_Result::OK, 0x44332211}, // no register at 0x01
        {"exact", &kAnyWidthExact, true, 0x02, 4, Tx_Result::SLVERR, 0},
        {"4 or 8", &kWordsOrDoubles, true, 0x30, 8, Tx_Result::OK, 0x8877665544332211},
        {"4 or 8", &kWordsOrDoubles, true, 0x34, 4, Tx_Result::OK, 0x88776655},
        {"4 or 8", &kWordsOrDoubles, true, 0x00, 8, Tx_Result::SLVERR, 0}, // past a 32-bit register
        {"4 or 8", &kWordsOrDoubles, true, 0x31, 1, Tx_Result::SLVERR, 0},
        {"4 or 8", &kWordsOrDoubles, false, 0x30, 8, Tx_Result::OK, 0x44332211},
        {"8/16/32", &kBytesHalvesWords, true, 0x03, 1, Tx_Result::OK, 0x44},
        {"8/16/32", &kBytesHalvesWords, false, 0x03, 1, Tx_Result::OK, 0xEE332211},
        {"8/16/32", &kBytesHalvesWords, false, 0x01, 2, Tx_Result::SLVERR, 0x44332211},
        {"8/16/32", &kBytesHalvesWords, true, 0x00, 8, Tx_Result::SLVERR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.policy) + (c.isRead ? " read at " : " write at ") + std::to_string(c.address) +
                     " of " + std::to_string(c.size));
        auto file = make(*c.rules);
        uint64_t value = 0xBAD;
        if (c.isRead) {
            EXPECT_EQ(c.result, file->guardedRead(c.address, log2Of(c.size), value, false).bus);
            EXPECT_EQ(c.value, value);
        } else {
            EXPECT_EQ(c.result, file->guardedWrite(c.address, log2Of(c.size), 0xCAFEBEEE, false).bus);
            if (c.address == 0x30 && c.size == 8)
                EXPECT_EQ(0xCAFEBEEEu, file->value(0x30));
            else if (c.address == 0 && c.size >= 4)
                EXPECT_EQ(0xCAFEBEEEu, file->value(0x00));
            else
                EXPECT_EQ(c.value, file->value(0x00));
        }
    }
}

TEST_F(Fixture, EachKindAppliesItsWriteRuleOrRefusesWithItsRecord) {
    struct Case {
        uint32_t offset;
        uint64_t written;
        uint32_t readAt;  // where the result shows
        uint64_t after;
        bool refused;
        Refusal kind;
        Tx_Result bus;
    } cases[] = {
        {0x04, 0xFFFFFFFF, 0x04, 0xA000FF0F, false, {}, Tx_Result::OK}, // bits outside the mask keep
        {0x08, 0x0F, 0x08, 0xF0, false, {}, Tx_Result::OK},
        {0x0C, 0xFFFFFFFF, 0x0C, 0x12345678, true, Refusal::WrongDirection, Tx_Result::OK},
        {0x14, 0x5, 0x14, 0x5, false, {}, Tx_Result::OK},
        {0x1C, 1, 0x1C, 0, true, Refusal::Reserved, Tx_Result::OK},
        {0x20, 1, 0x20, 0, true, Refusal::Unimplemented, Tx_Result::OK},
        {0x24, 1, 0x24, 0, true, Refusal::Aborted, Tx_Result::SLVERR},
        {0x200, 1, 0x200, 0, true, Refusal::Unimplemented, Tx_Result::OK}, // nothing there
        {0x60, 1, 0x60, 0, true, Refusal::StateMask, Tx_Result::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        auto file = make(kWordsOnly);
        file->setStates(0x2);
        refusals.clear();
        EXPECT_EQ(c.bus, file->guardedWrite(c.offset, 2, c.written, false).bus);
        ASSERT_EQ(c.refused ? 1u : 0u, refusals.size());
        if (c.refused) {
            EXPECT_EQ(c.kind, refusals[0].kind);
            EXPECT_FALSE(refusals[0].isRead);
            EXPECT_EQ(c.offset, refusals[0].offset);
            EXPECT_EQ(c.written, refusals[0].value);
        }
        file->setStates(kAllStates);
        uint64_t value = 0;
        file->guardedRead(c.readAt, 2, value, false);
        if (c.readAt != 0x24) {
            EXPECT_EQ(c.after, value);
        }
    }
}

TEST_F(Fixture, ASetClearPairSharesOneValueAndTheClearHalfReadsZero) {
    auto file = make(kWordsOnly);
    uint64_t v = 0;
    file->guardedWrite(0x14, 2, 0xF0, false);
    file->guardedWrite(0x14, 2, 0x0F, false);
    file->guardedWrite(0x18, 2, 0x81, false);
    file->guardedRead(0x14, 2, v, false);
    EXPECT_EQ(0x7Eu, v);
    file->guardedRead(0x18, 2, v, false);
    EXPECT_EQ(0u, v);
    uint64_t status = 0;
    file->guardedWrite(0x08, 2, 0x81, false);
    file->guardedRead(0x08, 2, status, false);
    EXPECT_EQ(0x7Eu, status) << "write-one-to-clear";
}

TEST_F(Fixture, HooksSeeTheRuleAppliedAndNarrowWritesChangeOnlyTheirLanes) {
    auto file = make(kBytesHalvesWords);
    ASSERT_EQ(Tx_Result::OK, file->guardedWrite(0x05, 0, 0xFF, false).bus);
    ASSERT_EQ(1u, device.writes.size());
    const RegisterAccess& a = device.writes[0];
    EXPECT_EQ(0x04u, a.offset);
    EXPECT_EQ(0xA0000000u, a.previous);
    EXPECT_EQ(0xA000FF00u, a.value) << "byte 1 only, within the mask";
    EXPECT_EQ(0xFF00u, a.written);
    EXPECT_EQ(1u, a.size);
    uint64_t v = 0;
    file->guardedRead(0x28, 2, v, false);
    EXPECT_EQ(0x1000u, v) << "a read hook gives the value";
    file->guardedRead(0x28, 2, v, true);
    EXPECT_EQ(0u, v) << "a peeking debugger sees the stored value, the hook does not run";
}

TEST_F(Fixture, PerChannelRowsDecodeByStrideAndTheirCountIsClampedWhereItIsSet) {
    auto file = make(kWordsOnly);
    uint64_t v = 0;
    EXPECT_EQ(Tx_Result::OK, file->guardedRead(0x40, 2, v, false).bus);
    EXPECT_EQ(7u, v) << "the first row at an offset stays";
    EXPECT_EQ(Tx_Result::OK, file->guardedRead(0x58, 2, v, false).bus);
    EXPECT_EQ(7u, v);
    EXPECT_EQ(Tx_Result::OK, file->guardedRead(0x44, 2, v, false).bus);
    EXPECT_EQ(0u, v);
    file->setChannelCount(0x40, uint64_t(1) << 40); // a parameter far too large
    EXPECT_TRUE(file->guardedRead(0x5C, 2, v, false).refused) << "no instance past the fourth";
    file->setChannelCount(0x40, 2);
    refusals.clear();
    EXPECT_TRUE(file->guardedWrite(0x50, 2, 1, false).refused);
    ASSERT_EQ(1u, refusals.size());
    EXPECT_EQ(Refusal::Unimplemented, refusals[0].kind);
    const std::vector<std::string> names = file->viewNames();
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "CH2VAL"));
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "CH3VAL"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "CellID[3]"));
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "MACLOW")) << "hidden from the debug view";
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "SHADOW")) << "lost its offset to CH0VAL";
    file->guardedRead(0x68, 2, v, false);
    EXPECT_EQ(0xF7000001u, v) << "but not from the bus";
    file->guardedRead(0xFFC, 2, v, false);
    EXPECT_EQ(0xB1u, v) << "identification bytes as rows";
    file->guardedRead(0xFF1, 0, v, false);
    EXPECT_EQ(0u, v);
}

TEST_F(Fixture, RefusalsAndAccessesAreReportedWithTheBlocksTextsThresholdsAndSinks) {
    ReportPolicy reports;
    const uint32_t unimplemented = static_cast<uint32_t>(Refusal::Unimplemented);
    reports.refusedReads[unimplemented] = {"{path}: read from invalid address 0x{offset3}: RAZ \n", -1,
                                           Sink::ComponentMessage, kInfo};
    reports.refusedWrites[unimplemented] = {"{path}: write of 0x{value} to 0x{offset} ignored\n", -1,
                                            Sink::ComponentMessage, kWarning};
    reports.refusedWrites[static_cast<uint32_t>(Refusal::Reserved)] = {"{path}: {name} is reserved: {reason}\n", 0,
                                                                       Sink::ComponentMessage, kWarning};
    reports.everyRead = {"{path}: read from 0x{offset}\n", 3, Sink::ComponentMessage, kInfo};
    auto file = make(kWordsOnly, &reports);
    uint64_t v = 0;
    file->guardedRead(0x100, 2, v, false);
    file->guardedWrite(0x000, 2, 5, false); // accepted: no report
    file->guardedWrite(0x200, 2, 5, false);
    file->guardedWrite(0x1C, 2, 5, false); // below its threshold
    file->setDiagnostics(4);
    file->guardedWrite(0x1C, 2, 5, false);
    file->guardedRead(0x0, 2, v, false);
    file->guardedRead(0x48, 2, v, false);
    file->guardedRead(0x40, 0, v, false); // a bus error: no message
    file->guardedRead(0x300, 2, v, false); // a traced read of an invalid offset: both messages, trace first
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {kInfo, "board.dev: read from invalid address 0x100: RAZ \n"},
        {kWarning, "board.dev: write of 0x5 to 0x200 ignored\n"},
        {kWarning, "board.dev: SPARE is reserved: kept for a later revision\n"},
        {kInfo, "board.dev: read from 0x0\n"},
        {kInfo, "board.dev: read from 0x48\n"},
        {kInfo, "board.dev: read from 0x300\n"},
        {kInfo, "board.dev: read from invalid address 0x300: RAZ \n"},
    };
    EXPECT_EQ(expected, messages);
    EXPECT_EQ("0x040", formatReport("0x{offset3}", "", RefusalRecord{Refusal::Reserved, true, false, 0x40, 0, "", ""}));
    EXPECT_EQ("{odd}", formatReport("{odd}", "", RefusalRecord{}));
}

TEST_F(Fixture, DebuggerAccessesTakeTheBusPathUnlessTheRowSaysOtherwise) {
    auto file = make(kWordsOnly);
    uint64_t v = 0;
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, file->debugWrite(0x08, 0x1));
    EXPECT_EQ(0xFEu, file->value(0x08)) << "a debug write has the bus effect";
    EXPECT_EQ(vuruvi::DOVI_STATUS_PermissionDenied, file->debugWrite(0x0C, 1));
    EXPECT_EQ(vuruvi::DOVI_STATUS_PermissionDenied, file->debugWrite(0x1C, 1));
    EXPECT_EQ(vuruvi::DOVI_STATUS_PermissionDenied, file->debugWrite(0x64, 1));
    ASSERT_EQ(3u, refusals.size()) << "refused debugger writes keep their trace";
    EXPECT_TRUE(refusals[2].debug);
    EXPECT_EQ(0u, file->value(0x64));
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, file->debugRead(0x30, v));
    EXPECT_EQ(0x8877665544332211u, v) << "whole 64-bit register whatever the bus policy";
    EXPECT_EQ(vuruvi::DOVI_STATUS_IllegalArgument, file->debugRead(0x31, v));
}

TEST_F(Fixture, ResetRestoresEveryResetValueAndACheckpointRoundTrips) {
    struct Recorder : cp::SerializationInterface {
        std::map<std::string, uint64_t> saved;
        bool saving = true;
        void message(const char*) override {}
        void field(const char*, std::string*) override {}
        void field(const char*, bool*) override {}
        void field(const char*, double*) override {}
        void field(const char*, int64_t*) override {}
        void field(const char*, int32_t*) override {}
        void field(const char*, int16_t*) override {}
        void field(const char*, int8_t*) override {}
        void field(const char* name, uint64_t* value) override {
            if (saving)
                saved[name] = *value;
            else
                *value = saved.at(name);
        }
        void field(const char*, uint32_t*) override {}
        void field(const char*, uint16_t*) override {}
        void field(const char*, uint8_t*) override {}
        void start_object(const char*) override {}
        void end_object(const char*) override {}
        void start_array(const char*, uint64_t*) override {}
        void end_array(const char*) override {}
        bool isSaving() const override { return saving; }
    } recorder;
    auto file = make(kWordsOnly);
    file->guardedWrite(0x04, 2, 0x0F, false);
    file->guardedWrite(0x48, 2, 0x99, false);
    file->serialize(&recorder);
    EXPECT_EQ(0x99u, recorder.saved.at("CH2VAL"));
    EXPECT_EQ(0u, recorder.saved.count("FLAGSCLR")) << "a partner has no value of its own";
    EXPECT_EQ(0u, recorder.saved.count("SHADOW"));
    file->reset();
    EXPECT_EQ(0xA0000000u, file->value(0x04));
    EXPECT_EQ(7u, file->value(0x48));
    EXPECT_EQ(0xF0u, file->value(0xFF4));
    recorder.saving = false;
    file->serialize(&recorder);
    EXPECT_EQ(0xA000000Fu, file->value(0x04));
    EXPECT_EQ(0x99u, file->value(0x48));
    EXPECT_THROW(file->at(0x1C), std::out_of_range);
}

// A window too wide for a dense index decodes through its sorted instances, with the same rules.
struct Sparse {
    static constexpr Row<Sparse> kRows[] = {
        Row<Sparse>(0x10, "LOW").reset(1),
        Row<Sparse>(0x200000, "HIGH").bits(64).reset(0x1122334455667788),
        Row<Sparse>(0x200000, "SHADOW").reset(9),
        Row<Sparse>(0x8000000, "FAR%u").channels(3, 0x1000).reset(3),
    };
};

TEST(SparseWindow, DecodesTheSameWayAsADenseOne) {
    Sparse owner;
    RegisterFile<Sparse> file(owner, Sparse::kRows, {"far", kWordsOrDoubles, nullptr, "Default"});
    struct Case {
        uint64_t address;
        uint32_t sizeLog2;
        bool refused;
        uint64_t value;
    } cases[] = {
        {0x10, 2, false, 1},
        {0x0C, 2, true, 0},
        {0x14, 2, true, 0},
        {0x200000, 3, false, 0x1122334455667788},
        {0x200004, 2, false, 0x11223344},
        {0x8002000, 2, false, 3},
        {0x8003000, 2, true, 0},
        {0x8001004, 2, true, 0},
        {~uint64_t(3), 2, true, 0},
    };
    for (const Case& c : cases) {
        uint64_t v = 0xBAD;
        const GuardedRegisterAccess::Outcome o = file.guardedRead(c.address, c.sizeLog2, v, false);
        EXPECT_EQ(c.refused, o.refused) << std::hex << c.address;
        EXPECT_EQ(c.value, v) << std::hex << c.address;
    }
}

struct Faulty {
    static constexpr Row<Faulty> kNoPartner[] = {Row<Faulty>(0x0, "CLR").clear(0x8)};
    static constexpr Row<Faulty> kUnaligned[] = {Row<Faulty>(0x2, "ODD")};
    static constexpr Row<Faulty> kOverlapping[] = {Row<Faulty>(0x0, "WIDE%u").bits(64).channels(2, 4)};
};

TEST(RegisterTableDeathTest, TablesThatCannotBeServedAreDefectsOfTheModel) {
    Faulty owner;
    EXPECT_DEATH((RegisterFile<Faulty>(owner, Faulty::kNoPartner, {})), "in.slot >= 0");
    EXPECT_DEATH((RegisterFile<Faulty>(owner, Faulty::kUnaligned, {})), "row.offset % 4 == 0");
    EXPECT_DEATH((RegisterFile<Faulty>(owner, Faulty::kOverlapping, {})), "row.stride >= row.bytes");
}

} // namespace

namespace {

// A block whose channel registers the device opens and closes at run time, as a doorbell unit
// does: closed, they are reserved or abort, except to the debugger's register view.
struct GatedDevice {
    bool open = false;
    bool abortWhenClosed = false;
    std::vector<RegisterAccess> writes;

    bool closed(const RegisterAccess& a, Refusal& kind) {
        if (open || a.view)
            return false;
        kind = abortWhenClosed ? Refusal::Aborted : Refusal::Reserved;
        return true;
    }
    void wrote(const RegisterAccess& a) { writes.push_back(a); }

    static constexpr Row<GatedDevice> kRows[] = {
        Row<GatedDevice>(0x00, "DOOR").channels(2, 0x10).gate(&GatedDevice::closed).onWrite(&GatedDevice::wrote),
        Row<GatedDevice>(0x04, "PLAIN"),
    };
};

TEST(GatedBlock, TheDevicesGateRefusesAsItSaysAndTheViewPassesWithItsIdBase) {
    GatedDevice device;
    BlockSettings settings;
    settings.path = "board.mhu";
    settings.policy = kBytesHalvesWordsUnmerged;
    settings.viewIdBase = 0x1000;
    RegisterFile<GatedDevice> file(device, GatedDevice::kRows, settings);
    std::vector<AccessRecord> seen;
    file.setAccessObserver([&](const AccessRecord& r) { seen.push_back(r); });

    uint64_t v = 1;
    EXPECT_EQ(Tx_Result::OK, file.guardedRead(0x10, 2, v, false).bus);
    EXPECT_EQ(0u, v);
    EXPECT_TRUE(file.guardedWrite(0x10, 2, 5, false).refused);
    device.abortWhenClosed = true;
    EXPECT_EQ(Tx_Result::SLVERR, file.guardedWrite(0x10, 2, 5, false).bus);
    EXPECT_TRUE(seen.empty()) << "refused accesses are not completed accesses";

    // The view reaches the register by id, closed or not, and runs its hook as a view access.
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, file.viewWrite(0x1010, 0x77));
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, file.viewRead(0x1010, v));
    EXPECT_EQ(0x77u, v);
    ASSERT_EQ(1u, device.writes.size());
    EXPECT_TRUE(device.writes[0].view);
    EXPECT_EQ(vuruvi::DOVI_STATUS_IllegalArgument, file.viewRead(0x10, v));
    ASSERT_EQ(2u, seen.size());
    EXPECT_TRUE(seen[0].view && seen[1].view);
    seen.clear();

    // Open: a narrow write is the whole value, its byte in its lane and zeros elsewhere.
    device.open = true;
    file.at(0x04) = 0xFFFFFFFF;
    EXPECT_EQ(Tx_Result::OK, file.guardedWrite(0x05, 0, 0x01, false).bus);
    EXPECT_EQ(0x100u, file.value(0x04));
    EXPECT_EQ(Tx_Result::OK, file.guardedWrite(0x12, 1, 0xBEEF, false).bus);
    EXPECT_EQ(0xBEEF0000u, file.value(0x10));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(0x05u, seen[0].offset);
    EXPECT_EQ(0x100u, seen[0].after);
    EXPECT_STREQ("DOOR", seen[1].name);
    EXPECT_EQ(0x77u, seen[1].before);
    EXPECT_FALSE(device.writes.back().view);

    // A reset value the device learns from a parameter replaces its row's.
    file.setResetValue(0x04, 0x1234);
    file.reset();
    EXPECT_EQ(0x1234u, file.value(0x04));
    EXPECT_EQ(0u, file.value(0x10));
    EXPECT_THROW(file.setResetValue(0x08, 1), std::out_of_range);
}

} // namespace
