#include "framework/component/DescriptorParameterIds.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace zt {

namespace {

struct NumberedName {
    const char* name;
    uint32_t number;
};

// In number order. A name appears once: the numbering is one per name across every unit.
constexpr NumberedName kNumbering[] = {
    {"displayController", 0x000}, {"diagnostics", 0x001}, {"num_clusters", 0x002},
    {"disable_visualisation", 0x003}, {"CPU_affinities", 0x004}, {"l2cachesize_config", 0x005},
    {"disable_security", 0x006}, {"model_version", 0x007}, {"version", 0x008}, {"platform_name", 0x009},
    {"ref_clk_frequency", 0x00a},
    {"GITS_TRANSLATE64R_OFFSET", 0x014}, {"ITS0-base", 0x015}, {"cfg_end", 0x016}, {"cfg_start", 0x017},
    {"enable_device_id_checks", 0x018}, {"mem0_end", 0x019}, {"mem0_start", 0x01a}, {"mem1_end", 0x01b},
    {"mem1_start", 0x01c}, {"size", 0x01d},
    {"fill1", 0x025}, {"fill2", 0x026}, {"enable_atomic_ops", 0x027}, {"init_inputs", 0x028},
    {"trapwrite", 0x029}, {"model_blocklock", 0x02a}, {"unphysical_writes", 0x02b},
    {"enable_read_status_logic", 0x02c}, {"rev", 0x02d}, {"pcie_mac", 0x02e},
    {"p_mmc_file", 0x030}, {"p_prodName", 0x031}, {"p_prodRev", 0x032}, {"p_manid", 0x033}, {"p_OEMid", 0x034},
    {"p_sernum", 0x035}, {"p_fast_access", 0x036}, {"force_sector_addressing", 0x037}, {"card_type", 0x038},
    {"p_max_block_count", 0x039},
    {"clock_rate", 0x03a}, {"baud_rate", 0x03b}, {"uart_enable", 0x03c}, {"untimed_fifos", 0x03d},
    {"out_file", 0x03e}, {"in_file", 0x03f}, {"unbuffered_output", 0x040}, {"in_file_escape_sequence", 0x041},
    {"shutdown_on_eot", 0x042}, {"shutdown_tag", 0x043}, {"halt", 0x044}, {"enable_dc4", 0x045},
    {"revision", 0x046}, {"flow_ctrl_mask_en", 0x047}, {"toggle_zub", 0x048},
    {"RTCDR_reset_value", 0x049}, {"RTCDR_use_current_time", 0x04a}, {"dx520_fifo_depth", 0x04b},
    {"simhalt", 0x04c}, {"sysid", 0x04d}, {"use_s8", 0x04e}, {"active", 0x04f},
    {"cache_state_modelled", 0x050}, {"monitor_clocks", 0x051}, {"trustedSRAM_config", 0x052},
    {"sid_node_id", 0x053}, {"lattix_revision", 0x054}, {"lattix_config_base", 0x055}, {"GIC_IIDR", 0x056},
    {"core_coefficient", 0x057}, {"css_version", 0x058}, {"mt_mode", 0x059}, {"num_cores", 0x05a},
    {"label", 0x097}, {"NONSECURE", 0x098}, {"frame_security", 0x099}, {"num_timers", 0x09a},
    {"memory_controllers", 0x09b}, {"passthrough_debug_access", 0x09c}, {"cntel0acr_implemented", 0x09d},
    {"bypass_ctlbase", 0x09e}, {"periph_framesize", 0x09f}, {"periphid_24", 0x0a0}, {"fail", 0x0a1},
    {"failmsg", 0x0a2}, {"periphid_generic", 0x0a3}, {"ram_generic", 0x0a4}, {"warn_once", 0x0a5},
    {"product_id", 0x0a6}, {"arch_version", 0x0a7}, {"mcp_rom_size", 0x0a8}, {"mcp_ram_size", 0x0a9},
    {"pik_version", 0x0aa}, {"base_addr", 0x0ab}, {"block_size_in_bytes", 0x0ac}, {"chip_id", 0x0ad},
    {"chip_addr_len", 0x0bb}, {"lattix_config_base_addr", 0x0bc}, {"lattix_base_addr_from_mscp", 0x0bd},
    {"lattix_reg_size_in_bytes", 0x0be}, {"timer_interval", 0x0bf}, {"enable", 0x0c0}, {"log", 0x0c1},
    {"enable_rewriting", 0x0c2}, {"gate_behaviour", 0x0c3}, {"scp_rom_size", 0x0c4}, {"scp_ram_size", 0x0c5},
    {"ppu_revision", 0x0ca}, {"RevD_support", 0x0cb}, {"core_func_ret", 0x0cc}, {"dynamic_off", 0x0cd},
    {"has_icc", 0x0ce}, {"has_swdhod", 0x0cf}, {"node_id", 0x0d0}, {"platform_type", 0x0d1},
    {"system_cfg", 0x0d2}, {"system_id", 0x0d3}, {"max_cores_per_cluster", 0x0d5},
    {"power_on", 0x0dd}, {"clksel", 0x0de}, {"clkdiv", 0x0df}, {"cap_sync", 0x0e0}, {"cap_clussync", 0x0e1},
    {"pid2_reset_value", 0x0e2}, {"enable_core_wakeup_stall", 0x0e3},
    {"default_power_state_on", 0x0e6}, {"device_channels", 0x0e7}, {"dynamic_on", 0x0e8},
    {"dynamic_warm_reset", 0x0e9}, {"full_ret", 0x0ea}, {"func_ret", 0x0eb}, {"logic_ret", 0x0ec},
    {"mem_off", 0x0ed}, {"mem_ret", 0x0ee}, {"use_active_signal", 0x0f0}, {"is_core_ppu", 0x0f1},
    {"timer_polling_interval", 0x0f2}, {"multi_chip_mode", 0x0f3}, {"soc_id", 0x0f4},
    {"ur_rao_wi", 0x105}, {"hierarchy_file_name", 0x106},
    {"dmac0_intack_id_base", 0x10d}, {"dmac1_intack_id_base", 0x10e}, {"dmac2_intack_id_base", 0x10f},
    {"dmac3_intack_id_base", 0x110}, {"master_dmac_intack_id_base", 0x111},
    {"dmac0_read_data_streams", 0x112}, {"dmac0_write_data_streams", 0x113}, {"dmac1_read_data_streams", 0x114},
    {"dmac1_write_data_streams", 0x115}, {"dmac2_read_data_streams", 0x116}, {"dmac2_write_data_streams", 0x117},
    {"dmac3_read_data_streams", 0x118}, {"dmac3_write_data_streams", 0x119},
    {"dmac_instruction_read_streams", 0x11a}, {"dmac0_ssd", 0x11b}, {"dmac1_ssd", 0x11c}, {"dmac2_ssd", 0x11d},
    {"dmac3_ssd", 0x11e}, {"dmac0_2bit_ssd", 0x11f}, {"dmac1_2bit_ssd", 0x120}, {"dmac2_2bit_ssd", 0x121},
    {"dmac3_2bit_ssd", 0x122},
    {"mmu.SMMU_IDR1", 0x158}, {"mmu.smmu_msi_device_id", 0x159}, {"seed", 0x16b}, {"gpr0", 0x174},
    {"gpr1", 0x175}, {"nic_revision", 0x19f}, {"daylen_freq", 0x1a0},
    {"dx630_discriminate_data_channels", 0x1a1}, {"dx630_ns_instruction_label", 0x1a2},
    {"dx630_s_instruction_label", 0x1a3}, {"PRIVATE_PARAMETER_personality", 0x1a4},
    {"always_secure_ssd_indices", 0x1a5}, {"cfg_cttw", 0x1a6}, {"dump_unpredictablity_in_user_flags", 0x1a7},
    {"number_of_contexts", 0x1a8}, {"number_of_smrs", 0x1a9}, {"percent_tlbstatus_commits", 0x1aa},
    {"programmable_non_secure_by_default_ssd_indices", 0x1ab},
    {"programmable_secure_by_default_ssd_indices", 0x1ac}, {"ptw_has_separate_port", 0x1ad},
    {"supports_nested_translations", 0x1ae}, {"tlb_depth", 0x1af}, {"use_ssd_determination_table", 0x1b0},
    {"rst_non_vl_fw_cnt", 0x1b1}, {"rst_vl_fw_cnt", 0x1b2}, {"hw_unique_key", 0x1b3}, {"private_key", 0x1b4},
    {"public_key", 0x1b5}, {"PERIPH_ID_0", 0x1b6}, {"dx630_data_label", 0x1b7},
    {"PRIVATE_PARAMETER_seed", 0x1b8}, {"PRIVATE_PARAMETER_validation_mode", 0x1b9},
    {"prefetch_only_requests", 0x1ba}, {"ss_key", 0x1be}, {"public_key_hex", 0x1bf},
    {"hw_unique_key_hex", 0x1c0}, {"private_key_hex", 0x1c1}, {"ss_key_hex", 0x1c2},
    {"disable_snooping_dma", 0x1e2}, {"force_frame_rate", 0x1e3},
    {"secure", 0x1c3}, {"REMAP", 0x1c4}, {"IF0_MEM_TYPE_PARAMETER", 0x1c5}, {"IF1_MEM_TYPE_PARAMETER", 0x1c6},
    {"IF0_CHIP0", 0x1c7}, {"IF0_CHIP1", 0x1c8}, {"IF0_CHIP2", 0x1c9}, {"IF0_CHIP3", 0x1ca},
    {"IF1_CHIP0", 0x1cb}, {"IF1_CHIP1", 0x1cc}, {"IF1_CHIP2", 0x1cd}, {"IF1_CHIP3", 0x1ce},
    {"IF0_CHIP0_BASE", 0x1cf}, {"IF0_CHIP1_BASE", 0x1d0}, {"IF0_CHIP2_BASE", 0x1d1}, {"IF0_CHIP3_BASE", 0x1d2},
    {"IF1_CHIP0_BASE", 0x1d3}, {"IF1_CHIP1_BASE", 0x1d4}, {"IF1_CHIP2_BASE", 0x1d5}, {"IF1_CHIP3_BASE", 0x1d6},
    {"IF0_CHIP0_SIZE", 0x1d7}, {"IF0_CHIP1_SIZE", 0x1d8}, {"IF0_CHIP2_SIZE", 0x1d9}, {"IF0_CHIP3_SIZE", 0x1da},
    {"IF1_CHIP0_SIZE", 0x1db}, {"IF1_CHIP1_SIZE", 0x1dc}, {"IF1_CHIP2_SIZE", 0x1dd}, {"IF1_CHIP3_SIZE", 0x1de},
    {"normal", 0x1e1},
    {"recordingFileName", 0x1f8}, {"playbackFileName", 0x1f9}, {"recordingTimeBase", 0x1fa}, {"verbose", 0x1fb},
    {"checkInstructionCount", 0x1fc},
    {"trap_key", 0x1fd}, {"rate_limit-enable", 0x1fe}, {"display_poreset_button", 0x1ff}, {"num_cps", 0x200},
    {"display_object", 0x201}, {"per_core_clock", 0x202}, {"is_heterogeneous_cluster", 0x203},
    {"window_title", 0x204}, {"css_spec", 0x205}, {"cluster0_name", 0x206}, {"cluster1_name", 0x207},
    {"cluster2_name", 0x208}, {"cluster3_name", 0x209}, {"cluster4_name", 0x20a}, {"cluster5_name", 0x20b},
    {"cluster6_name", 0x20c}, {"cluster7_name", 0x20d}, {"cluster8_name", 0x20e}, {"cluster9_name", 0x20f},
    {"cluster10_name", 0x210}, {"cluster11_name", 0x211}, {"cluster12_name", 0x212}, {"cluster13_name", 0x213},
    {"cluster14_name", 0x214}, {"cluster15_name", 0x215}, {"scp_name", 0x216}, {"mcp_name", 0x217},
};

// Component types that keep a number of their own for a common name.
struct TypeException {
    const char* type;
    const char* name;
    uint32_t number;
};
constexpr TypeException kTypeExceptions[] = {
    {"MMC", "diagnostics", 0x02f},
    {"DX630_DMAC", "revision", 0x129},
};

// The key material of the root key storage; "public_key" is no secret.
constexpr const char* kSecretNames[] = {
    "hw_unique_key", "private_key", "ss_key", "hw_unique_key_hex", "private_key_hex", "ss_key_hex",
};

const std::map<std::string, uint32_t>& numbering() {
    static const std::map<std::string, uint32_t> byName = [] {
        std::map<std::string, uint32_t> map;
        for (const NumberedName& row : kNumbering)
            map.emplace(row.name, row.number);
        return map;
    }();
    return byName;
}

} // namespace

const char* const kMaskedParameterValue = "********";

uint32_t platformParameterId(const std::string& name) {
    auto found = numbering().find(name);
    return found == numbering().end() ? 0 : kParameterIdBase + found->second;
}

uint32_t platformParameterId(const std::string& type, const std::string& name) {
    for (const TypeException& exception : kTypeExceptions)
        if (type == exception.type && name == exception.name)
            return kParameterIdBase + exception.number;
    return platformParameterId(name);
}

bool isSecretParameter(const std::string& nameOrPath) {
    const size_t dot = nameOrPath.rfind('.');
    const std::string name = dot == std::string::npos ? nameOrPath : nameOrPath.substr(dot + 1);
    return std::any_of(std::begin(kSecretNames), std::end(kSecretNames),
                       [&](const char* secret) { return name == secret; });
}

bool isSecretParameterId(uint32_t id) {
    return id != 0 && std::any_of(std::begin(kSecretNames), std::end(kSecretNames),
                                  [&](const char* secret) { return platformParameterId(secret) == id; });
}

std::string shownParameterValue(const std::string& nameOrPath, const std::string& text) {
    return isSecretParameter(nameOrPath) ? kMaskedParameterValue : text;
}

} // namespace zt

namespace Tovo4_RD_Halvard_NMS {

uint32_t lookupPpuParameterId(const void*, const std::string& name) {
    if (name.empty())
        return 0xFFFFFFFFu;
    if (name == "diagnostics")
        return zt::kParameterIdBase + 0x001;
    if (name == "ppu_revision")
        return zt::kParameterIdBase + 0x0ca;
    return 0;
}

} // namespace Tovo4_RD_Halvard_NMS
