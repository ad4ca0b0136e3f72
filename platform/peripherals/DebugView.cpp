#include "platform/peripherals/DebugView.h"

namespace Tovo4_RD_Halvard_NMS {

void describeDebugView(zt::DebugRegisterTables& tables, const std::vector<DebugViewRow>& rows,
                       const zt::registers::RegisterDelegates& delegates) {
    for (const DebugViewRow& row : rows) {
        zt::DoviRegisterDescription description;
        description.name = row.name;
        description.groups = "Default";
        description.id = row.offset;
        description.bitsWide = row.bitsWide;
        description.description = row.description;
        description.attribute = row.attribute;
        tables.registers.push_back({description, true});
        tables.delegates.push_back(delegates.delegates());
    }
}

} // namespace Tovo4_RD_Halvard_NMS

namespace Tovo4_RD_Halvard_NMS {

std::string messagePath(const std::string& hierarchicalName) {
    const size_t dot = hierarchicalName.find('.');
    return dot == std::string::npos ? hierarchicalName : hierarchicalName.substr(dot + 1);
}

} // namespace Tovo4_RD_Halvard_NMS
