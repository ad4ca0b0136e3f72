#include "coremodel/PradelTypes.h"

#include "framework/corvan/ParameterRows.h"

namespace pradel {

const ModelType& scriptCoreType() {
    static const ModelType type{
        kScriptCoreModelName,
        "ScriptCore",
        "Scripted bus master",
        {zt::textRow("script", "", "Script file the core runs from every reset")},
        {},
        "devud_m",
        {},
    };
    return type;
}

} // namespace pradel
