#include "framework/corvan/MemoryDebugDelegates.h"
#include "framework/corvan/GeneratedDoviAdaptor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// A memory of 16-byte pages; pages never written are absent, so lookups there come back empty.
class PagedMemory {
public:
    static constexpr uint64_t kPage = 16;

    zt::MemoryPage page(uint64_t address) {
        ++lookups;
        auto found = pages_.find(address / kPage);
        if (found == pages_.end()) {
            return {};
        }
        const uint64_t offset = address % kPage;
        return {found->second.data() + offset, kPage - offset};
    }
    void fill(uint64_t firstPage, uint64_t count) {
        for (uint64_t index = firstPage; index < firstPage + count; ++index) {
            auto& bytes = pages_[index];
            for (uint64_t i = 0; i < kPage; ++i)
                bytes[i] = static_cast<uint8_t>(index * kPage + i);
        }
    }
    void drop(uint64_t index) { pages_.erase(index); }
    uint8_t at(uint64_t address) { return pages_.at(address / kPage)[address % kPage]; }

    int lookups = 0;

private:
    std::map<uint64_t, std::array<uint8_t, kPage>> pages_;
};

zt::MemoryDebugDelegates delegatesOn(PagedMemory& memory, uint64_t size) {
    return zt::MemoryDebugDelegates(size, [&memory](uint64_t address) { return memory.page(address); });
}

TEST(MemoryDebugDelegates, ReadsAcrossPagesAndWrapAtTheEndOfMemory) {
    PagedMemory memory;
    memory.fill(0, 4);
    const auto delegates = delegatesOn(memory, 64);
    struct Case {
        uint64_t start;
        uint64_t units;
        uint32_t unitSize;
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        {56, 16, 1, {56, 57, 58, 59, 60, 61, 62, 63, 0, 1, 2, 3, 4, 5, 6, 7}},  // size - 8, 16 bytes
        {14, 2, 2, {14, 15, 16, 17}},                                           // units of two bytes
        {64 + 3, 2, 1, {3, 4}},                                                 // start beyond the end wraps
        {62, 1, 68, {}},                                                        // longer than the memory
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> values(c.units * c.unitSize, 0xFFFF);
        ASSERT_EQ(delegates.read(c.start, c.units, c.unitSize, values.data()), vuruvi::DOVI_STATUS_OK) << c.start;
        if (c.expected.empty()) {
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_EQ(values[i], (62 + i) % 64) << i;
        } else {
            EXPECT_EQ(values, c.expected) << c.start;
        }
    }
}

TEST(MemoryDebugDelegates, WritesStoreTheLowByteAndWrap) {
    PagedMemory memory;
    memory.fill(0, 4);
    const auto delegates = delegatesOn(memory, 64);
    const std::vector<uint64_t> values = {0x1A1, 0xB2, 0xC3, 0xD4};
    ASSERT_EQ(delegates.write(62, 4, 1, values.data()), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(memory.at(62), 0xA1);
    EXPECT_EQ(memory.at(63), 0xB2);
    EXPECT_EQ(memory.at(0), 0xC3);
    EXPECT_EQ(memory.at(1), 0xD4);
    EXPECT_EQ(memory.at(2), 2);
}

TEST(MemoryDebugDelegates, SizeZeroIsTheWholeAddressSpace) {
    PagedMemory memory;
    memory.fill(0, 1);
    const uint64_t lastPage = UINT64_MAX / PagedMemory::kPage;
    memory.fill(lastPage, 1);
    const auto delegates = delegatesOn(memory, 0);
    std::vector<uint64_t> values(4);
    ASSERT_EQ(delegates.read(UINT64_MAX - 1, 4, 1, values.data()), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(values, (std::vector<uint64_t>{0xFE, 0xFF, 0, 1}));
    ASSERT_EQ(delegates.read(0x20, 0, 4, values.data()), vuruvi::DOVI_STATUS_OK);
}

TEST(MemoryDebugDelegates, AnUnreachablePageFailsTheTransfer) {
    PagedMemory memory;
    memory.fill(0, 4);
    memory.drop(1);
    const auto delegates = delegatesOn(memory, 64);
    std::vector<uint64_t> values(8, 0xFFFF);
    EXPECT_EQ(delegates.read(12, 8, 1, values.data()), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(values, (std::vector<uint64_t>{12, 13, 14, 15, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(delegates.write(12, 8, 1, values.data()), vuruvi::DOVI_STATUS_GeneralError);

    memory.lookups = 0;
    EXPECT_EQ(delegates.read(0, 0, 1, values.data()), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(memory.lookups, 0);
    // A length that does not fit 64 bits is refused before anything is touched.
    EXPECT_EQ(delegates.read(0, uint64_t(1) << 63, 4, values.data()), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(memory.lookups, 0);
}

// Plugged into a RAM device's adaptor, the delegates serve the debugger's memory accesses; a unit
// that starts at the last bytes of the memory wraps to its start.
TEST(MemoryDebugDelegates, ServeTheAdaptorsUnitAccessesOfARamDevice) {
    PagedMemory memory;
    memory.fill(0, 4);
    memory.drop(2);
    const auto delegates = delegatesOn(memory, 64);
    const zt::DebugMemoryBehaviours behaviours{const_cast<zt::MemoryDebugDelegates*>(&delegates),
                                               &zt::MemoryDebugDelegates::unitRead,
                                               &zt::MemoryDebugDelegates::unitWrite};
    zt::GeneratedDoviAdaptor adaptor(*zt::findGeneratedAdaptorRow("RAMDevice"), nullptr, nullptr, behaviours, 64);
    vuruvi::DoviAddrComplete_t address{};
    address.location.spaceId = 0;
    address.location.addr = 62;
    uint8_t bytes[4] = {};
    uint32_t done = 0;
    ASSERT_EQ(adaptor.DoviMemRead(address, 1, 4, bytes, &done, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(bytes[0], 62);
    EXPECT_EQ(bytes[1], 63);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 1);

    const uint8_t written[2] = {0xA1, 0xB2};
    address.location.addr = 4;
    ASSERT_EQ(adaptor.DoviMemWrite(address, 2, 1, written, &done, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(memory.at(4), 0xA1);
    EXPECT_EQ(memory.at(5), 0xB2);

    address.location.addr = 32;  // the dropped page
    EXPECT_NE(adaptor.DoviMemRead(address, 1, 1, bytes, &done, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(done, 0u);

    // Values of wider MAUs would not fit the adaptor's one value per MAU.
    memory.lookups = 0;
    uint64_t values[2] = {};
    const zt::DoviMemoryAccess wide{2, 2, 0};
    EXPECT_EQ(zt::MemoryDebugDelegates::unitRead(behaviours.component, 0, 0, 0, 2, values, false, wide),
              vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(zt::MemoryDebugDelegates::unitWrite(behaviours.component, 0, 0, 0, 2, values, false, wide),
              vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(memory.lookups, 0);
}

} // namespace
