#include "framework/corvan/DoviInterface.h"

#include "framework/component/ComponentFactory.h"

#include <cstring>

namespace qz {

DoviInterface::DoviInterface(const std::string& name, zt::SimulationContext* context)
    : zt::DoviBase(name, context ? context->getSimulationEngine() : nullptr),
      readAccessor_{this, &callDefaultRead},
      writeAccessor_{this, &callDefaultWrite} {}

DoviInterface::~DoviInterface() = default;

void DoviInterface::setupParameters(const vuruvi::DoviParameterInfo_t* parameters, uint32_t count,
                                    const std::map<std::string, std::string>& values) {
    setupParameterValues(parameters, count, values);
}

void DoviInterface::beginRegisterGroup(const std::string& groupName, ReadAccessor read, WriteAccessor write,
                                       bool groupFlag) {
    groupName_ = groupName;
    groupFlag_ = groupFlag;
    if (read.object || read.function)
        readAccessor_ = read;
    if (write.object || write.function)
        writeAccessor_ = write;
}

uint32_t DoviInterface::addRegister(const std::string& name, int32_t argument, int32_t width,
                                    const std::string& description, int32_t access, int32_t sideEffects,
                                    int32_t display, int32_t last) {
    uint32_t id = static_cast<uint32_t>(registers_.size());
    registers_.push_back({readAccessor_, writeAccessor_, argument, id});
    DoviRegisterEntry entry;
    entry.name = name;
    entry.groupName = groupName_;
    entry.id = id;
    entry.width = static_cast<uint32_t>(width);
    entry.display = static_cast<uint32_t>(display);
    entry.description = description;
    entry.access = static_cast<uint32_t>(access);
    entry.sideEffects = sideEffects != 0;
    entry.groupFlag = groupFlag_;
    entry.last = last;
    describe(entry);
    return id;
}

uint32_t DoviInterface::addStringRegister(const std::string& name, int32_t argument, int32_t width,
                                          const std::string& description, int32_t access, int32_t sideEffects) {
    return addRegister(name, argument, width, description, access, sideEffects, vuruvi::DOVI_REGTYPE_STRING);
}

DoviRegisterEntry DoviInterface::fieldEntry(const std::string& name, int32_t bitPosition, int32_t width,
                                                const std::string& description, int32_t sideEffects,
                                                int32_t display) const {
    DoviRegisterEntry entry;
    entry.isField = true;
    entry.name = name;
    entry.groupName = groupName_;
    entry.parentId = registers_.empty() ? 0 : registers_.back().id;
    entry.width = static_cast<uint32_t>(width);
    entry.display = static_cast<uint32_t>(display);
    entry.description = description;
    entry.bitPosition = static_cast<uint32_t>(bitPosition);
    entry.sideEffects = sideEffects != 0;
    return entry;
}

void DoviInterface::addField(const std::string& name, int32_t bitPosition, int32_t width,
                             const std::string& description, int32_t sideEffects, int32_t display) {
    describe(fieldEntry(name, bitPosition, width, description, sideEffects, display));
}

void DoviInterface::addSymbolField(const std::string& name, int32_t bitPosition, int32_t width,
                                   const std::string& description, const std::string& symbols,
                                   int32_t sideEffects) {
    DoviRegisterEntry entry =
        fieldEntry(name, bitPosition, width, description, sideEffects, vuruvi::DOVI_REGTYPE_SYMBOL);
    size_t start = 0;
    for (;;) {
        size_t comma = symbols.find(',', start);
        entry.symbols.push_back(symbols.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    describe(entry);
}

// Registers reach the accessors through the base's fallbacks, by their id; a field is a
// component of the register it follows.
void DoviInterface::describe(const DoviRegisterEntry& entry) {
    registerMap_.push_back(entry);
    zt::DoviRegisterDescription description;
    description.name = entry.name;
    description.groups = entry.isField ? std::string() : entry.groupName;
    description.id = entry.isField ? entry.parentId : entry.id;
    description.compoundParentId = entry.isField ? entry.parentId : zt::kNoCompoundParent;
    description.bitsWide = entry.width;
    description.display = entry.display;
    description.description = entry.description;
    description.attribute = entry.access;
    description.hasSideEffects = entry.sideEffects;
    description.groupFlag = entry.groupFlag;
    description.symbols = entry.symbols;
    AddRegister(description);
}

int32_t DoviInterface::read(const Register& reg, void* buffer, size_t capacity, bool sideEffects) const {
    return reg.read.function ? reg.read.function(reg.read.object, reg.argument, buffer, capacity, sideEffects) : 0;
}

int32_t DoviInterface::write(const Register& reg, const void* data, size_t size, bool sideEffects) const {
    return reg.write.function ? reg.write.function(reg.write.object, reg.argument, data, size, sideEffects) : 0;
}

vuruvi::DoviReturn_t DoviInterface::RegisterRead(uint32_t id, uint64_t* value, bool sideEffects) {
    const Register* reg = find(id);
    if (!reg)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    read(*reg, value, sizeof(*value), sideEffects);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviInterface::RegisterReadString(uint32_t id, std::string& value, bool sideEffects) {
    const Register* reg = find(id);
    if (!reg)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    char buffer[kStringRegisterCapacity] = {};
    int32_t result = read(*reg, buffer, sizeof(buffer), sideEffects);
    // An accessor that fills every byte leaves no terminator.
    value.assign(buffer, strnlen(buffer, sizeof(buffer)));
    return static_cast<vuruvi::DoviReturn_t>(result);
}

vuruvi::DoviReturn_t DoviInterface::RegisterWrite(uint32_t id, uint64_t* value, bool sideEffects) {
    const Register* reg = find(id);
    if (!reg || !value)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    write(*reg, value, sizeof(*value), sideEffects);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviInterface::RegisterWriteString(uint32_t id, const std::string& value, bool sideEffects) {
    const Register* reg = find(id);
    if (!reg)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    return static_cast<vuruvi::DoviReturn_t>(write(*reg, value.data(), value.size(), sideEffects));
}

int32_t DoviInterface::defaultRead(int32_t, void*, size_t, bool) { return 0; }
int32_t DoviInterface::defaultWrite(int32_t, const void*, size_t, bool) { return 0; }

int32_t DoviInterface::callDefaultRead(void* self, int32_t argument, void* buffer, size_t capacity,
                                       bool sideEffects) {
    return static_cast<DoviInterface*>(self)->defaultRead(argument, buffer, capacity, sideEffects);
}

int32_t DoviInterface::callDefaultWrite(void* self, int32_t argument, const void* data, size_t size,
                                        bool sideEffects) {
    return static_cast<DoviInterface*>(self)->defaultWrite(argument, data, size, sideEffects);
}

} // namespace qz
