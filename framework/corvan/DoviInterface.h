#pragma once
// The debug adaptor of hand-written components: a register table whose entries call the
// component's accessors.

#include "framework/debug/DoviBase.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zt {
class SimulationContext;
}

namespace qz {

// One register or field as the component described it.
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
    uint32_t parentId = 0;     // fields only
    uint32_t bitPosition = 0;  // fields only
    std::vector<std::string> symbols;
};

class DoviInterface : public zt::DoviBase {
public:
    // Each accessor receives the buffer with its size in bytes, so a string register cannot be
    // written past its end: 8 bytes for a value, 256 characters for a text.
    using ReadFunction = int32_t (*)(void* object, int32_t argument, void* buffer, size_t capacity, bool sideEffects);
    using WriteFunction = int32_t (*)(void* object, int32_t argument, const void* data, size_t size,
                                      bool sideEffects);
    struct ReadAccessor {
        void* object = nullptr;
        ReadFunction function = nullptr;
    };
    struct WriteAccessor {
        void* object = nullptr;
        WriteFunction function = nullptr;
    };
    static constexpr size_t kStringRegisterCapacity = 256;

    DoviInterface(const std::string& name, zt::SimulationContext* context);
    ~DoviInterface() override;

    // values: the instance's parameter texts by name.
    void setupParameters(const vuruvi::DoviParameterInfo_t* parameters, uint32_t count,
                         const std::map<std::string, std::string>& values);

    // A null accessor keeps the one in force.
    void beginRegisterGroup(const std::string& groupName, ReadAccessor read, WriteAccessor write, bool groupFlag);
    uint32_t addRegister(const std::string& name, int32_t argument, int32_t width, const std::string& description,
                         int32_t access, int32_t sideEffects, int32_t display = vuruvi::DOVI_REGTYPE_HEX,
                         int32_t last = -1);
    uint32_t addStringRegister(const std::string& name, int32_t argument, int32_t width,
                               const std::string& description, int32_t access, int32_t sideEffects);
    void addField(const std::string& name, int32_t bitPosition, int32_t width, const std::string& description,
                  int32_t sideEffects, int32_t display = vuruvi::DOVI_REGTYPE_HEX);
    // symbols: names separated by ","; empty names are kept in their places.
    void addSymbolField(const std::string& name, int32_t bitPosition, int32_t width, const std::string& description,
                        const std::string& symbols, int32_t sideEffects);

    // An id beyond the table is an illegal argument.
    vuruvi::DoviReturn_t RegisterRead(uint32_t id, uint64_t* value, bool sideEffects) override;
    vuruvi::DoviReturn_t RegisterReadString(uint32_t id, std::string& value, bool sideEffects) override;
    vuruvi::DoviReturn_t RegisterWrite(uint32_t id, uint64_t* value, bool sideEffects) override;
    vuruvi::DoviReturn_t RegisterWriteString(uint32_t id, const std::string& value, bool sideEffects) override;

    const std::vector<DoviRegisterEntry>& registerMap() const { return registerMap_; }

protected:
    virtual int32_t defaultRead(int32_t argument, void* buffer, size_t capacity, bool sideEffects);
    virtual int32_t defaultWrite(int32_t argument, const void* data, size_t size, bool sideEffects);

private:
    struct Register {
        ReadAccessor read;
        WriteAccessor write;
        int32_t argument;
        uint32_t id;
    };

    static int32_t callDefaultRead(void* self, int32_t argument, void* buffer, size_t capacity, bool sideEffects);
    static int32_t callDefaultWrite(void* self, int32_t argument, const void* data, size_t size, bool sideEffects);
    const Register* find(uint32_t id) const { return id < registers_.size() ? &registers_[id] : nullptr; }
    int32_t read(const Register& reg, void* buffer, size_t capacity, bool sideEffects) const;
    int32_t write(const Register& reg, const void* data, size_t size, bool sideEffects) const;
    DoviRegisterEntry fieldEntry(const std::string& name, int32_t bitPosition, int32_t width,
                                     const std::string& description, int32_t sideEffects, int32_t display) const;

    void describe(const DoviRegisterEntry& entry);

    std::vector<Register> registers_;
    std::vector<DoviRegisterEntry> registerMap_;
    std::string groupName_;
    ReadAccessor readAccessor_;
    WriteAccessor writeAccessor_;
    bool groupFlag_ = false;
};

} // namespace qz
