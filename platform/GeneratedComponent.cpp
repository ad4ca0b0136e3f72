#include "platform/GeneratedComponent.h"

#include <deque>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

const CorvanComponent::Property* standardProperties(const PropertyValues& v) {
    static std::deque<std::vector<CorvanComponent::Property>> tables;
    tables.push_back({
        {"component_name", v.componentName, 0},
        {"component_type", v.componentType, 0},
        {"debugger_name", "", 0},
        {"debugger_start_command", "", 0},
        {"default_view", "auto", 0},
        {"deprecated", "0", 0},
        {"description", v.description, 0},
        {"documentation_file", v.documentationFile, 0},
        {"dso_safe", "0", 0},
        {"executes_software", "0", 0},
        {"expose_extern_sub_component_dovi", "1", 0},
        {"factory_namespace", "", 0},
        {"has_dovi", "1", 0},
        {"has_implicit_clk_in", "1", 0},
        {"hidden", v.hidden, 0},
        {"hwversion", "", 0},
        {"icon_file", "", 0},
        {"ip_provider", "", 0},
        {"is_single_stepped", "0", 0},
        {"loadfile_extension", "", 0},
        {"modelquality", "", 0},
        {"mtdomains", "", 0},
        {"mtdomains_tool_config", "", 0},
        {"package", "", 0},
        {"resources_are_public", "0", 0},
        {"small_icon_file", "", 0},
        {"variant", "", 0},
        {"version", v.version, 0},
        {nullptr, nullptr, 0},
    });
    return tables.back().data();
}

const char* keepText(const std::string& text) {
    static std::deque<std::string> texts;
    texts.push_back(text);
    return texts.back().c_str();
}

const ParameterFilter& clockDividerChildFilter() {
    constexpr int64_t kMin = INT64_MIN, kMax = INT64_MAX;
    static const ParameterFilter filter{
        {0x9000001E, "div", vuruvi::DOVI_PARAM_INT,
         "Clock Rate Divider. This parameter is not exposed via Dovi and can only be set in Ruma", 0, kMin, kMax, 1,
         "1"},
        {0x9000001F, "mul", vuruvi::DOVI_PARAM_INT,
         "Clock Rate Multiplier. This parameter is not exposed via Dovi and can only be set in Ruma", 0, kMin, kMax, 1,
         "1"},
    };
    return filter;
}

std::vector<zt::ChildSetting> unitRatioSettings() { return {{"mul", "1", nullptr}, {"div", "1", nullptr}}; }

} // namespace Tovo4_RD_Halvard_NMS
