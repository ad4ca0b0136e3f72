#pragma once
// What a processor model sees of the cycles-per-instruction plug-in. Models in other
// libraries are compiled against this header: slot order is ABI.

#include <cstdint>

namespace zt {

// One core's answers.
class CpiPluginHandlerInterface {
public:
    virtual ~CpiPluginHandlerInterface() = default;
    // Code types: 0 A32, 1 Veskel, 2 Quillon (unsupported), 3 Rovenex, 4 A64. Never fails:
    // an unsupported code type answers 0.0.
    virtual double ComputeCpi(uint32_t opcode, int codeType) = 0;
};

}  // namespace zt

class CPIPluginInterface {
public:
    static const char* IFNAME() { return "CPIPluginInterface"; }
    virtual ~CPIPluginInterface() = default;
    // Adds a further class file; false when it could not be read or built.
    virtual bool LoadCpiFile(const char* path) = 0;
    // A handler for the core of that instance path and type name; the caller releases it.
    virtual zt::CpiPluginHandlerInterface* CreateHandler(const char* instanceName, const char* typeName) = 0;
    virtual void ReleaseHandler(zt::CpiPluginHandlerInterface* handler) = 0;
};
