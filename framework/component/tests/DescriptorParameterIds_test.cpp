#include "framework/component/DescriptorParameterIds.h"

#include <gtest/gtest.h>

namespace {

struct IdCase {
    const char* type;  // "" for the plain numbering
    const char* name;
    uint32_t id;
};

TEST(PlatformParameterIds, OneIdPerNameAcrossTheUnitsWithTheTypeExceptions) {
    const IdCase cases[] = {
        {"", "displayController", 0x10000000}, {"", "diagnostics", 0x10000001}, {"", "size", 0x1000001D},
        {"", "revision", 0x10000046}, {"", "pcie_mac", 0x1000002E}, {"", "frame_security", 0x10000099},
        {"", "cntel0acr_implemented", 0x1000009D}, {"", "ITS0-base", 0x10000015}, {"", "chip_addr_len", 0x100000BB},
        {"", "ppu_revision", 0x100000CA}, {"", "timer_polling_interval", 0x100000F2},
        {"", "multi_chip_mode", 0x100000F3}, {"", "hierarchy_file_name", 0x10000106},
        {"", "dmac3_2bit_ssd", 0x10000122}, {"", "mmu.smmu_msi_device_id", 0x10000159}, {"", "gpr1", 0x10000175},
        {"", "daylen_freq", 0x100001A0}, {"", "use_ssd_determination_table", 0x100001B0},
        {"", "PERIPH_ID_0", 0x100001B6}, {"", "secure", 0x100001C3}, {"", "IF1_CHIP3", 0x100001CE},
        {"", "IF0_CHIP0_BASE", 0x100001CF}, {"", "IF1_CHIP3_SIZE", 0x100001DE}, {"", "normal", 0x100001E1},
        {"", "checkInstructionCount", 0x100001FC}, {"", "periph_framesize", 0x1000009F},
        {"", "arch_version", 0x100000A7}, {"", "mcp_ram_size", 0x100000A9},
        {"MMC", "diagnostics", 0x1000002F}, {"DX630_DMAC", "revision", 0x10000129},
        {"DX630_DMAC", "diagnostics", 0x10000001}, {"MMC", "revision", 0x10000046},
        {"", "Diagnostics", 0}, {"", "", 0}, {"", "no_such_parameter", 0},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        EXPECT_EQ(zt::platformParameterId(c.type, c.name), c.id);
        if (!*c.type) {
            EXPECT_EQ(zt::platformParameterId(c.name), c.id);
        }
    }
}

TEST(PlatformParameterIds, TheKeyParametersAndOnlyThemAreSecret) {
    const std::pair<const char*, bool> cases[] = {
        {"private_key", true},          {"hw_unique_key", true},     {"ss_key", true},
        {"private_key_hex", true},      {"hw_unique_key_hex", true}, {"ss_key_hex", true},
        {"board.rootkeys.ss_key", true}, {"public_key", false},      {"public_key_hex", false},
        {"private_key.size", false},    {"Private_Key", false},      {"", false},
    };
    for (const auto& [name, secret] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(zt::isSecretParameter(name), secret);
        EXPECT_EQ(zt::shownParameterValue(name, "0123abcd"), secret ? zt::kMaskedParameterValue : "0123abcd");
        const uint32_t id = zt::platformParameterId(name);
        if (id) {
            EXPECT_EQ(zt::isSecretParameterId(id), secret);
        }
    }
    EXPECT_FALSE(zt::isSecretParameterId(0));
    EXPECT_STRNE(zt::kMaskedParameterValue, "");
}

} // namespace
