#pragma once
// The debug adaptor base of components, reduced to what the component framework calls:
// construction, the set-up of descriptions and parameters, the register map that adaptors
// fill, the register and memory entry points and the reduced interface it hands out.

#include "framework/debug/Dovi.h"
#include "framework/debug/SDovi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zt {

class ComponentWithPorts;

// A debugger's access to one parameter of a component; value points to a uint64_t for
// integer and Boolean parameters and to a std::string for string parameters. The result is
// 0 when done, 1 for an id the component does not have, 3 for a null value.
using ParameterAccessFunction = int32_t (*)(void* component, uint32_t id, void* value);

struct DoviParameterAccess {
    uint32_t id = 0;
    bool isString = false;
    void* component = nullptr;
    ParameterAccessFunction read = nullptr;
    ParameterAccessFunction write = nullptr;
};

// What a component describes of itself when its adaptor is set up.
struct DoviDescriptions {
    std::vector<DoviParameterAccess> parameters;
};

// One register or field of the adaptor's register map.
struct DoviRegisterEntry {
    std::string name;
    std::string groupName;
    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t display = 0;
    std::string description;
    uint32_t access = 0;  // 0 read-write, 1 read-only, 2 write-only
    bool sideEffects = false;
    bool groupFlag = false;
    int32_t last = -1;
    bool isField = false;
    uint32_t parentId = 0;  // fields only
    uint32_t bitPosition = 0;  // fields only
    std::vector<std::string> symbols;
};

enum DoviRegisterDisplay : uint32_t {
    DOVI_REGTYPE_HEX = 0,
    DOVI_REGTYPE_SYMBOL = 5,
    DOVI_REGTYPE_STRING = 6,
};

class DoviBase : public vuruvi::CAInterface {
public:
    // owner is the context pointer the simulation context hands to debug adaptors.
    DoviBase(const std::string& instanceName, ComponentWithPorts* owner);
    ~DoviBase() override;
    DoviBase(const DoviBase&) = delete;
    DoviBase& operator=(const DoviBase&) = delete;

    // "vuruvi.Dovi2" gives the reduced interface.
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    vuruvi::Dovi& dovi() { return sdovi_; }

    void setup(const DoviDescriptions& descriptions, const vuruvi::DoviParameterInfo_t* parameters,
               uint32_t parameterCount);
    void setupParameterValues(const vuruvi::DoviParameterInfo_t* parameters, uint32_t parameterCount,
                              const std::vector<vuruvi::DoviParameterValue_t>& values);
    // After this, the first debugger access completes the deferred table set-up.
    void markSetupComplete() { setupComplete_ = true; }
    bool isSetupComplete() const { return setupComplete_; }

    uint32_t addRegister(const DoviRegisterEntry& entry);
    void addField(const DoviRegisterEntry& entry);
    const std::vector<DoviRegisterEntry>& registerMap() const { return registerMap_; }
    const DoviDescriptions& descriptions() const { return descriptions_; }
    const std::vector<vuruvi::DoviParameterInfo_t>& parameterInfos() const { return parameterInfos_; }
    const std::vector<vuruvi::DoviParameterValue_t>& parameterValues() const { return parameterValues_; }

    void setStopDelegate(std::function<void()> delegate) { stopDelegate_ = std::move(delegate); }
    void stop();

    // Register entry points a debugger's register access ends in; adaptors override them.
    virtual vuruvi::DoviReturn_t RegisterRead(uint32_t id, uint64_t* value, bool sideEffects);
    virtual vuruvi::DoviReturn_t RegisterReadString(uint32_t id, std::string& value, bool sideEffects);
    virtual vuruvi::DoviReturn_t RegisterWrite(uint32_t id, uint64_t value, bool sideEffects);
    virtual vuruvi::DoviReturn_t RegisterWriteString(uint32_t id, const std::string& value, bool sideEffects);

    virtual vuruvi::DoviReturn_t memoryWriteInSimThread(vuruvi::DoviAddrComplete_t start, uint32_t units,
                                                        uint32_t unitSize, const void* data, uint32_t* written,
                                                        bool sideEffects);
    virtual vuruvi::DoviReturn_t memoryReadInSimThread(vuruvi::DoviAddrComplete_t start, uint32_t units,
                                                       uint32_t unitSize, void* data, uint32_t* read,
                                                       bool sideEffects);

    // The operations the reduced interface forwards to the base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define ZT_DOVIBASE_B(...) __VA_ARGS__
#define ZT_DOVIBASE_S(...)
#define ZT_DOVIBASE_N(...)
#define ZT_DOVIBASE_OPERATION(R, name, params, args, unsupported, kind) \
    ZT_DOVIBASE_##kind(virtual R name params { return unsupported; })
    VURUVI_DOVI_OPERATIONS(ZT_DOVIBASE_OPERATION)
#undef ZT_DOVIBASE_OPERATION
#undef ZT_DOVIBASE_B
#undef ZT_DOVIBASE_S
#undef ZT_DOVIBASE_N
#pragma GCC diagnostic pop

    const std::string& instanceName() const { return instanceName_; }
    ComponentWithPorts* owner() const { return owner_; }

    // Written by the adaptor's owner: the target's type name and version text.
    char targetName[1024] = {};
    char version[1024] = {};

private:
    std::string instanceName_;
    ComponentWithPorts* owner_;
    SDovi sdovi_;
    DoviDescriptions descriptions_;
    std::vector<vuruvi::DoviParameterInfo_t> parameterInfos_;
    std::vector<vuruvi::DoviParameterValue_t> parameterValues_;
    std::vector<DoviRegisterEntry> registerMap_;
    std::function<void()> stopDelegate_;
    bool setupComplete_ = false;
};

} // namespace zt
