#include "framework/debug/tests/DoviFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using dovitest::low64;
using dovitest::regEntry;
using testing::ElementsAre;

zt::DoviRegisterDescription described(const std::string& name, uint32_t id, uint32_t bits,
                                      const std::string& groups = "core") {
    zt::DoviRegisterDescription d;
    d.name = name;
    d.id = id;
    d.bitsWide = bits;
    d.groups = groups;
    return d;
}

// A register whose byte delegate answers fixed bytes, or a fixed failure.
struct ByteSource {
    std::vector<uint8_t> bytes;
    vuruvi::DoviReturn_t status = vuruvi::DOVI_STATUS_OK;
    static vuruvi::DoviReturn_t read(void* self, void*, uint8_t* out, bool) {
        auto* source = static_cast<ByteSource*>(self);
        std::copy(source->bytes.begin(), source->bytes.end(), out);
        return source->status;
    }
};

TEST(DoviRegisters, NumericReadsShiftMaskAndSlice) {
    zt::DoviBase dovi("top.dev", nullptr);
    uint32_t storage = 0x11223344;
    zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&storage);
    ASSERT_TRUE(dovi.AddRegister(described("R32", 1, 32), byStorage));

    ByteSource shifted{{0xA5, 0x0F}};
    zt::DoviRegisterDescription nibble = described("N", 2, 8);
    nibble.lsbOffset = 4;
    zt::DoviRegisterDelegates viaBytes;
    viaBytes.byteRead = {&shifted, &ByteSource::read};
    ASSERT_TRUE(dovi.AddRegister(nibble, viaBytes));

    // 200 bits: words 0..3 hold 1, 2, 3, 4.
    zt::DoviRegisterDelegates wide;
    wide.wordRead = {nullptr, [](void*, uint32_t, uint64_t* words, bool) {
                         for (int i = 0; i < 4; ++i)
                             words[i] = i + 1;
                         return vuruvi::DOVI_STATUS_OK;
                     }};
    ASSERT_TRUE(dovi.AddRegister(described("W", 3, 200), wide));

    vuruvi::DoviReg_t entries[] = {regEntry(0), regEntry(1), regEntry(2, 0), regEntry(2, 1)};
    uint32_t read = 0;
    ASSERT_EQ(dovi.DoviRegRead(4, entries, &read, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(low64(entries[0]), 0x11223344u);
    EXPECT_EQ(entries[0].bytes[8], 0u);
    EXPECT_EQ(low64(entries[1]), 0xFAu);
    EXPECT_EQ(low64(entries[2]), 1u);
    EXPECT_EQ(entries[2].bytes[8], 2u);
    EXPECT_EQ(low64(entries[3]), 3u);
    EXPECT_EQ(entries[3].bytes[8], 4u & 0xFF) << "bits 192..199 of the fourth word";
}

TEST(DoviRegisters, WritesReplaceOnlyTheRegistersBits) {
    zt::DoviBase dovi("top.dev", nullptr);
    uint16_t storage = 0xFFFF;
    zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&storage);
    ASSERT_TRUE(dovi.AddRegister(described("R16", 1, 16), byStorage));
    uint64_t word = 0xFFFFFFFFFFFFFFFFull;
    zt::DoviRegisterDescription field = described("F", 2, 8);
    field.lsbOffset = 8;
    zt::DoviRegisterDelegates words = dovitest::storageAt(nullptr);
    words.wordRead = {&word, [](void* w, uint32_t, uint64_t* out, bool) {
                          out[0] = *static_cast<uint64_t*>(w);
                          return vuruvi::DOVI_STATUS_OK;
                      }};
    words.wordWrite = {&word, [](void* w, uint32_t, uint64_t* in, bool) {
                           *static_cast<uint64_t*>(w) = in[0];
                           return vuruvi::DOVI_STATUS_OK;
                       }};
    ASSERT_TRUE(dovi.AddRegister(field, words));

    vuruvi::DoviReg_t entries[] = {regEntry(0), regEntry(1)};
    entries[0].bytes[0] = 0x34;
    entries[0].bytes[1] = 0x12;
    entries[1].bytes[0] = 0x00;
    uint32_t written = 0;
    ASSERT_EQ(dovi.DoviRegWrite(2, entries, &written, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(storage, 0x1234u);
    EXPECT_EQ(word, 0xFFFFFFFFFFFF00FFull);
}

TEST(DoviRegisters, TextRegistersTravelIn16CharacterSlices) {
    zt::DoviBase dovi("top.dev", nullptr);
    std::string text = std::string(16, 'a') + std::string(16, 'b') + std::string(8, 'c');
    zt::DoviRegisterDescription name = described("NAME", 1, 8, "info");
    name.display = vuruvi::DOVI_REGTYPE_STRING;
    zt::DoviRegisterDelegates byText = dovitest::storageAt(&text);
    ASSERT_TRUE(dovi.AddRegister(name, byText));

    vuruvi::DoviReg_t slices[] = {regEntry(0, 0), regEntry(0, 1), regEntry(0, 2)};
    uint32_t read = 0;
    ASSERT_EQ(dovi.DoviRegRead(3, slices, &read, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slices[0].bytes), 16), std::string(16, 'a'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slices[1].bytes), 16), std::string(16, 'b'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slices[2].bytes), 16), std::string(8, 'c') + std::string(8, '\0'));

    // A full 16-character chunk leaves the text open; the short chunk after it completes it.
    vuruvi::DoviReg_t first = regEntry(0, 0);
    std::memcpy(first.bytes, "0123456789abcdef", 16);
    uint32_t written = 0;
    ASSERT_EQ(dovi.DoviRegWrite(1, &first, &written, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(text.size(), 40u) << "not written before the text is complete";
    vuruvi::DoviReg_t last = regEntry(0, 1);
    ASSERT_EQ(dovi.DoviRegWrite(1, &last, &written, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(text, "0123456789abcdef");
}

TEST(DoviRegisters, AccessAttributesAreCheckedWhereTheyBelong) {
    zt::DoviBase dovi("top.dev", nullptr);
    uint32_t storage = 5;
    zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&storage);
    zt::DoviRegisterDescription readOnly = described("RO", 1, 32);
    readOnly.attribute = vuruvi::DOVI_REG_READ_ONLY;
    ASSERT_TRUE(dovi.AddRegister(described("RW", 0, 32), byStorage));
    ASSERT_TRUE(dovi.AddRegister(readOnly, byStorage));

    // Reads follow the attribute the caller gives; writes the register's own.
    vuruvi::DoviReg_t entries[] = {regEntry(0), regEntry(0)};
    entries[1].attribute = vuruvi::DOVI_REG_WRITE_ONLY;
    uint32_t count = 0;
    EXPECT_EQ(dovi.DoviRegRead(2, entries, &count, false), vuruvi::DOVI_STATUS_PermissionDenied);
    EXPECT_EQ(count, 1u);
    vuruvi::DoviReg_t writes[] = {regEntry(0), regEntry(1)};
    EXPECT_EQ(dovi.DoviRegWrite(2, writes, &count, false), vuruvi::DOVI_STATUS_PermissionDenied);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(storage, 0u);
}

// A delegate's failure ends the access with its status and the entries done before it.
TEST(DoviRegisters, AFailingDelegateStopsTheAccessWithItsStatus) {
    zt::DoviBase dovi("top.dev", nullptr);
    ByteSource good{{1, 0, 0, 0}};
    ByteSource bad{{0, 0, 0, 0}, vuruvi::DOVI_STATUS_TargetNotResponding};
    zt::DoviRegisterDelegates goodDelegates, badDelegates;
    goodDelegates.byteRead = {&good, &ByteSource::read};
    badDelegates.byteRead = {&bad, &ByteSource::read};
    ASSERT_TRUE(dovi.AddRegister(described("A", 0, 32), goodDelegates));
    ASSERT_TRUE(dovi.AddRegister(described("B", 1, 32), badDelegates));
    // Neither storage nor delegates: the base's own fallback answers "not supported".
    ASSERT_TRUE(dovi.AddRegister(described("C", 2, 32)));

    vuruvi::DoviReg_t entries[] = {regEntry(0), regEntry(1), regEntry(0)};
    uint32_t read = 99;
    EXPECT_EQ(dovi.DoviRegRead(3, entries, &read, false), vuruvi::DOVI_STATUS_TargetNotResponding);
    EXPECT_EQ(read, 1u);

    testing::internal::CaptureStdout();
    vuruvi::DoviReg_t unbacked[] = {regEntry(2)};
    EXPECT_EQ(dovi.DoviRegRead(1, unbacked, &read, false), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(dovi.DoviRegWrite(1, unbacked, &read, false), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(read, 0u);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::HasSubstr("DoviBase::RegisterRead not implemented for component 'top.dev'\n"));
}

TEST(DoviRegisters, GroupsComeFromEachRegistersGroupList) {
    zt::DoviBase dovi("top.dev", nullptr);
    uint32_t storage = 0;
    zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&storage);
    ASSERT_TRUE(dovi.AddRegister(described("R", 7, 32, "core, debug ,, core"), byStorage));

    vuruvi::DoviRegGroup_t groups[4];
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviRegGetGroups(0, 4, &count, groups), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(groups[0].name, "core");
    EXPECT_EQ(groups[0].numRegsInGroup, 2u);
    EXPECT_STREQ(groups[1].name, "debug");
    EXPECT_EQ(groups[1].numRegsInGroup, 1u);

    vuruvi::DoviRegInfo_t infos[4];
    ASSERT_EQ(dovi.DoviRegGetMap(0xFFFFFFFF, 0, 4, &count, infos), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 3u) << "listed once per group membership";
    ASSERT_EQ(dovi.DoviRegGetMap(0xFFFFFFFF, 2, 4, &count, infos), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(infos[0].name, "R");
}

TEST(DoviRegisters, CompoundRegistersListTheirComponents) {
    zt::DoviBase dovi("top.dev", nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(dovi.addRegisterFromValues("CTRL", "core", 40, 32, vuruvi::DOVI_REGTYPE_HEX, "", nullptr));
    ASSERT_TRUE(dovi.addRegisterSimple("EN", 40, 1, vuruvi::DOVI_REGTYPE_BOOL, "enable"));
    ASSERT_TRUE(dovi.addRegisterSimple("MODE", 40, 2, vuruvi::DOVI_REGTYPE_HEX, "mode"));
    zt::DoviRegisterDescription orphan = described("LOST", 3, 8);
    orphan.compoundParentId = 99;
    EXPECT_FALSE(dovi.AddRegister(orphan));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::HasSubstr("Component register 'LOST' references no existing compound register with "
                                   "registerId 99. The register is not added.\n"));

    uint32_t numbers[4] = {};
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviRegGetCompound(0, 0, 4, &count, numbers), vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(std::vector<uint32_t>(numbers, numbers + count), ElementsAre(1u, 2u));
    vuruvi::DoviRegInfo_t infos[4];
    ASSERT_EQ(dovi.DoviRegGetMap(0, 0, 4, &count, infos), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 3u) << "components join the compound's groups";
    EXPECT_EQ(infos[0].details.type, vuruvi::DOVI_REGTYPE_Compound);
    EXPECT_EQ(infos[0].details.count, 2u);
}

// With proxying on, a host thread's register access runs on the simulation thread.
TEST(DoviRegisters, DelegatesRunOnTheSimulationThreadWhenProxied) {
    dovitest::StandInEngine engine;
    engine.proxying = true;
    engine.startSimThread();
    zt::DoviBase dovi("top.dev", nullptr);
    dovi.execPort().connect(engine.port);

    struct Seen {
        std::thread::id reader, writer;
    } seen;
    zt::DoviRegisterDelegates delegates;
    delegates.wordRead = {&seen, [](void* s, uint32_t, uint64_t* words, bool) {
                              static_cast<Seen*>(s)->reader = std::this_thread::get_id();
                              words[0] = 42;
                              return vuruvi::DOVI_STATUS_OK;
                          }};
    delegates.wordWrite = {&seen, [](void* s, uint32_t, uint64_t*, bool) {
                               static_cast<Seen*>(s)->writer = std::this_thread::get_id();
                               return vuruvi::DOVI_STATUS_OK;
                           }};
    ASSERT_TRUE(dovi.AddRegister(described("R", 0, 32), delegates));

    vuruvi::DoviReg_t entry = regEntry(0);
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviRegRead(1, &entry, &count, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(low64(entry), 42u);
    ASSERT_EQ(dovi.DoviRegWrite(1, &entry, &count, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(seen.reader, engine.simThread.get_id());
    EXPECT_EQ(seen.writer, engine.simThread.get_id());
}

TEST(DoviRegisters, StorageAccessorsExistForSingleBitsAndWholeBytes) {
    zt::DoviBase dovi("top.dev", nullptr);
    uint8_t flag = 0x80;
    uint16_t odd = 0xFFF;
    ASSERT_TRUE(dovi.AddRegister(described("FLAG", 0, 1), dovitest::storageAt(&flag)));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(dovi.AddRegister(described("ODD", 1, 12), dovitest::storageAt(&odd)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DoviBase::AddRegister: Cannot assign default register access read function for register table entry "
              "1, bitwidth 12\n"
              "DoviBase::AddRegister: Cannot assign default register access write function for register table entry "
              "1, bitwidth 12\n");

    vuruvi::DoviReg_t entries[] = {regEntry(0), regEntry(1)};
    uint32_t read = 0;
    ASSERT_EQ(dovi.DoviRegRead(2, entries, &read, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(low64(entries[0]), 1u) << "any non-zero storage byte reads as 1";
    EXPECT_EQ(low64(entries[1]), 0u) << "no accessor: nothing to read";
}

TEST(DoviRegisters, PCIsReadThroughTheFeaturesPCRegister) {
    zt::DoviBase dovi("top.cpu", nullptr);
    uint64_t pc = 0x8000;
    zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&pc);
    ASSERT_TRUE(dovi.AddRegister(described("PC", 0, 64), byStorage));
    EXPECT_EQ(dovi.DoviGetPC(), 0u) << "no PC register named yet";
    dovi.setPCRegister(0);
    bool isVirtual = false;
    EXPECT_EQ(dovi.DoviGetPC(&isVirtual), 0x8000u);
    EXPECT_TRUE(isVirtual);
}

} // namespace

namespace {

// Reading a register may have effects of its own (a read-to-clear status): a debugger writing
// the whole register must not read it first; a write of a field still merges with the rest.
TEST(DoviRegisters, OnlyAPartialWriteReadsTheRegisterFirst) {
    struct Counting {
        int reads = 0;
        uint64_t written = 0;
    } counting;
    zt::DoviRegisterDelegates delegates;
    delegates.wordRead = {&counting, [](void* self, uint32_t, uint64_t* words, bool) {
                              ++static_cast<Counting*>(self)->reads;
                              words[0] = 0xFF00;
                              return vuruvi::DOVI_STATUS_OK;
                          }};
    delegates.wordWrite = {&counting, [](void* self, uint32_t, uint64_t* words, bool) {
                               static_cast<Counting*>(self)->written = words[0];
                               return vuruvi::DOVI_STATUS_OK;
                           }};
    zt::DoviBase dovi("top.dev", nullptr);
    ASSERT_TRUE(dovi.AddRegister(described("STATUS", 1, 32), delegates));
    zt::DoviRegisterDescription field = described("LOW", 2, 4);
    field.lsbOffset = 4;
    ASSERT_TRUE(dovi.AddRegister(field, delegates));
    vuruvi::DoviReg_t whole = regEntry(0);
    whole.bytes[0] = 0x5A;
    uint32_t written = 0;
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegWrite(1, &whole, &written, true));
    EXPECT_EQ(0, counting.reads);
    EXPECT_EQ(0x5Au, counting.written);
    vuruvi::DoviReg_t part = regEntry(1);
    part.bytes[0] = 0x3;
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegWrite(1, &part, &written, true));
    EXPECT_EQ(1, counting.reads);
    EXPECT_EQ(0xFF30u, counting.written);
}

} // namespace
