#pragma once
// What a component describes to its debug adaptor: registers with their access delegates,
// memory spaces and blocks, parameter accessors; and the breakpoint record the adaptor keeps.

#include "vuruvi/Dovi.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zt {

constexpr uint32_t kNoBreakpoint = 0xFFFFFFFFu;

// A host may pass a flag byte other than 0 or 1; such a call is refused.
inline bool flagOutOfRange(const bool& flag) {
    volatile const uint8_t* byte = reinterpret_cast<volatile const uint8_t*>(&flag);
    return *byte > 1;
}

// Results of component delegates: Dovi status values, anything else a general error.
inline vuruvi::DoviReturn_t delegateStatus(int32_t result) {
    return result >= 0 && result <= int32_t(vuruvi::DOVI_STATUS_PermissionDenied)
               ? static_cast<vuruvi::DoviReturn_t>(result)
               : vuruvi::DOVI_STATUS_GeneralError;
}
constexpr uint32_t kNoCompoundParent = 0xFFFFFFFFu;

// An object and a function called with it first.
template <class Function>
struct DoviDelegate {
    void* object = nullptr;
    Function* function = nullptr;
    explicit operator bool() const { return function != nullptr; }
    template <class... Args>
    auto operator()(Args&&... args) const {
        return function(object, std::forward<Args>(args)...);
    }
};

// Byte delegates see the register's storage pointer; word and text delegates its id.
using RegisterByteRead = vuruvi::DoviReturn_t(void* object, void* value, uint8_t* bytes, bool sideEffects);
using RegisterByteWrite = vuruvi::DoviReturn_t(void* object, void* value, const uint8_t* bytes, bool sideEffects);
using RegisterWordRead = vuruvi::DoviReturn_t(void* object, uint32_t id, uint64_t* words, bool sideEffects);
using RegisterTextRead = vuruvi::DoviReturn_t(void* object, uint32_t id, std::string& text, bool sideEffects);
using RegisterWordWrite = vuruvi::DoviReturn_t(void* object, uint32_t id, uint64_t* words, bool sideEffects);
using RegisterTextWrite = vuruvi::DoviReturn_t(void* object, uint32_t id, const std::string& text, bool sideEffects);

struct DoviRegisterDelegates {
    void* value = nullptr;  // the register's storage; a std::string for text registers
    DoviDelegate<RegisterByteRead> byteRead;
    DoviDelegate<RegisterByteWrite> byteWrite;
    DoviDelegate<RegisterWordRead> wordRead;
    DoviDelegate<RegisterTextRead> textRead;
    DoviDelegate<RegisterWordWrite> wordWrite;
    DoviDelegate<RegisterTextWrite> textWrite;
};

struct DoviRegisterDescription {
    std::string name;
    std::string groups;  // group names separated by ","
    uint32_t id = 0;
    uint32_t bitsWide = 32;
    uint32_t display = vuruvi::DOVI_REGTYPE_HEX;
    std::string description;
    uint32_t attribute = vuruvi::DOVI_REG_READ_WRITE;
    bool hasSideEffects = false;
    uint32_t lsbOffset = 0;
    bool isPipeStageField = false;
    std::string fpFormat;
    std::vector<std::string> symbols;
    bool groupFlag = false;
    uint32_t compoundParentId = kNoCompoundParent;
    int32_t dwarfIndex = -1;
    bool readWatchAllowed = false;
    bool writeWatchAllowed = false;
};

struct DoviRegisterTableEntry {
    DoviRegisterDescription description;
    bool hasDelegates = false;
};

struct DoviRegister {
    DoviRegisterDescription description;
    DoviRegisterDelegates delegates;
    vuruvi::DoviRegInfo_t info;
    std::vector<const char*> symbolTexts;  // into description.symbols
    std::string textCache;

    bool isText() const { return description.display == vuruvi::DOVI_REGTYPE_STRING; }
};

struct DoviRegisterGroup {
    vuruvi::DoviRegGroup_t info;
    std::vector<uint32_t> registers;
};

// Handed to unit delegates with every access.
struct DoviMemoryAccess {
    uint32_t mausPerUnit = 0;
    uint32_t bytesPerMau = 0;
    uint64_t tag = 0;
};

// Unit delegates move one value per MAU; block delegates move the unit's bytes.
using MemoryUnitAccess = int32_t(void* object, uint32_t spaceId, uint32_t blockIndex, uint64_t offset,
                                 uint32_t mausPerUnit, uint64_t* values, bool sideEffects,
                                 const DoviMemoryAccess& access);
using MemoryBlockRead = vuruvi::DoviReturn_t(void* object, uint64_t tag, uint64_t offset, uint64_t blockStart,
                                             uint8_t* data, uint32_t unitSize, bool sideEffects);
using MemoryBlockWrite = vuruvi::DoviReturn_t(void* object, uint64_t tag, uint64_t offset, uint64_t blockStart,
                                              const uint8_t* data, uint32_t unitSize, bool sideEffects);
using MemoryTranslate = vuruvi::DoviReturn_t(void* object, uint64_t virtualAddress, uint32_t space,
                                             uint64_t* physicalAddress);

struct DoviMemoryBlock {
    std::string name;
    std::string description;
    uint16_t parentId = 0xFFFF;
    uint64_t start = 0;
    uint64_t size = 0;
    uint32_t cyclesToAccess = 0;
    uint32_t readWrite = vuruvi::DOVI_MEM_ReadWrite;
    uint64_t tag = 0;
    uint32_t supportedMultiples[32] = {};
    uint8_t endianness = 0;
    uint8_t invariance = 0;
    DoviDelegate<MemoryUnitAccess> unitWrite;
    DoviDelegate<MemoryBlockWrite> blockWrite;
    DoviDelegate<MemoryUnitAccess> unitRead;
    DoviDelegate<MemoryBlockRead> blockRead;
    DoviDelegate<MemoryTranslate> translate;

    uint64_t last() const { return start + size - 1; }
};

struct DoviMemorySpace {
    std::string name;
    std::string description;
    uint32_t id = 0;
    uint32_t bitsPerMau = 8;
    uint64_t maxAddress = 0;
    bool isProgramMemory = false;
    std::vector<DoviMemoryBlock> blocks;
    bool readWatch = false;
    bool writeWatch = false;
    uint8_t endianness = 0;
    uint8_t invariance = 0;
    bool isVirtualMemory = false;
    bool isCache = false;

    uint32_t bytesPerMau() const { return (bitsPerMau + 7) / 8; }
};

// A debugger's access to one parameter. Integer values are int64_t, texts std::string;
// results are Dovi status values.
using ParameterAccessFunction = int32_t (*)(void* object, uint32_t id, void* value);

struct DoviParameterAccessor {
    uint32_t id = 0;
    void* object = nullptr;
    ParameterAccessFunction readInteger = nullptr;
    ParameterAccessFunction readText = nullptr;
    ParameterAccessFunction writeInteger = nullptr;
    ParameterAccessFunction writeText = nullptr;
};

// Begins with the fields of a breakpoint description.
struct DoviBreakpoint {
    uint32_t id = 0;
    vuruvi::DoviBptRequest_t request;
    uint32_t valueSize = 0;
    uint64_t currentValue = 0;
};

} // namespace zt
