#include "ostrel/adapter/DoviOstrelAdapter.h"

#include "framework/component/EngineCheckpoint.h"
#include "framework/trace/OstrelTrace.h"

#include <algorithm>
#include <cstring>

namespace ostrel::r0main {

namespace {

using vuruvi::DoviReturn_t;

// A fixed text field up to its first NUL (or its whole length).
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

uint64_t wordsOf(uint64_t bitWidth) { return (bitWidth + 63) / 64; }

uint64_t chunkWord(const vuruvi::DoviReg_t& reg, int half) {
    uint64_t word;
    std::memcpy(&word, reg.bytes + 8 * half, 8);
    return word;
}

const char* rwModeOf(uint32_t attribute) {
    switch (attribute) {
    case vuruvi::DOVI_REG_READ_ONLY:
    case vuruvi::DOVI_REG_READ_ONLY_RESTRICTED:
        return "r";
    case vuruvi::DOVI_REG_WRITE_ONLY:
    case vuruvi::DOVI_REG_READ_WRITE_RESTRICTED:
        return "w";
    default:
        return "";
    }
}

const char* endiannessOf(uint8_t endianness) {
    switch (endianness) {
    case 0:
        return "variable";
    case 1:
        return "little";
    case 2:
        return "big";
    default:
        return "none";
    }
}

int32_t memoryStatusCode(DoviReturn_t status) {
    switch (status) {
    case vuruvi::DOVI_STATUS_OK:
        return E_ok;
    case vuruvi::DOVI_STATUS_GeneralError:
    case vuruvi::DOVI_STATUS_ArgNotSupported:
    case vuruvi::DOVI_STATUS_PermissionDenied:
        return E_error_memory_abort;
    default:
        return E_internal_error;
    }
}

} // namespace

DoviOstrelAdapter::DoviOstrelAdapter(OstrelInstance* instance, vuruvi::CAInterface* component,
                                     zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler,
                                     const vuruvi::DoviTargetInfo_t* info)
    : instance_(instance), scheduler_(scheduler) {
    if (component) {
        dovi_ = static_cast<vuruvi::Dovi*>(component->ObtainInterface("vuruvi.Dovi2", 0, nullptr));
        trace_ = static_cast<Zub::v1::ComponentTraceInterface*>(
            component->ObtainInterface("ComponentTraceInterface1", 2, nullptr));
    }
    OstrelInstanceAddOns& addOns = instance_->getAddOns();
    if (dovi_) {
        addRegisters(addOns);
        addParameters(addOns);
        addMemorySpaces(addOns);
        checkpoint_ = static_cast<cp::CheckpointInterface*>(dovi_->ObtainInterface("CheckpointInterface0", 0, nullptr));
        if (checkpoint_)
            addCheckpoints(addOns);
    }
    if (info)
        setProperties(*info);
    if (trace_) {
        // Every trace source becomes an event source whose streams consume its records.
        zt::attachTraceToOstrelInstance(trace_, *instance_, scheduler_);
        instance_->addCppInterface("ComponentTraceInterface", trace_,
                                   "Get C++ host-pointer to Zub::ComponentTraceInterface of this instance.");
    }
    if (scheduler_)
        instance_->addCppInterface("SchedulerInterfaceForComponents", scheduler_,
                                   "Get C++ host-pointer to zt::SchedulerInterfaceForComponents.");
    instance_->adapterAttached = true;
}

DoviOstrelAdapter::~DoviOstrelAdapter() { *self_ = nullptr; }

void DoviOstrelAdapter::detachTrace() {
    if (trace_)
        zt::detachTraceFromOstrelInstance(trace_, *instance_);
}

ResourceReadDelegate DoviOstrelAdapter::readDelegate(ReadMember member) const {
    return [self = self_, member](const ResourceInfo& r, ResourceValue& v) {
        return *self ? ((*self)->*member)(r, v) : int32_t(E_error_reading_resource);
    };
}

ResourceWriteDelegate DoviOstrelAdapter::writeDelegate(WriteMember member) const {
    return [self = self_, member](const ResourceInfo& r, const ResourceValue& v) {
        return *self ? ((*self)->*member)(r, v) : int32_t(E_error_writing_resource);
    };
}

// --- Registers ---

void DoviOstrelAdapter::addRegisters(OstrelInstanceAddOns& addOns) {
    addOns.setDefaultResourceReadDelegate(
        readDelegate(&DoviOstrelAdapter::registerRead));
    addOns.setDefaultResourceWriteDelegate(
        writeDelegate(&DoviOstrelAdapter::registerWrite));
    OstrelLogger* logger = &instance_->getLogger();
    const std::vector<vuruvi::DoviRegGroup_t> groups = readPagedList<vuruvi::DoviRegGroup_t>(
        [this](uint32_t start, uint32_t desired, uint32_t* actual, vuruvi::DoviRegGroup_t* records) {
            return dovi_->DoviRegGetGroups(start, desired, actual, records);
        },
        logger, "DoviRegGetGroups");
    OstrelInstanceResource& resources = addOns.getResourceAddOn();
    for (const vuruvi::DoviRegGroup_t& group : groups) {
        const std::vector<vuruvi::DoviRegInfo_t> registers = readPagedList<vuruvi::DoviRegInfo_t>(
            [&](uint32_t start, uint32_t desired, uint32_t* actual, vuruvi::DoviRegInfo_t* records) {
                return dovi_->DoviRegGetMap(group.groupID, start, desired, actual, records);
            },
            logger, "DoviRegGetMap");
        for (const vuruvi::DoviRegInfo_t& reg : registers) {
            addOns.beginResourceGroup(fieldText(group.name), fieldText(group.description), kNoId, {});
            const bool isString = reg.display == vuruvi::DOVI_REGTYPE_STRING;
            ResourceInfo& info = isString ? addOns.addStringRegister(fieldText(reg.name), fieldText(reg.description))
                                                .resource()
                                          : addOns.addRegister(fieldText(reg.name), reg.bitsWide,
                                                               fieldText(reg.description), kNoId, kNoId)
                                                .resource();
            info.rwMode = rwModeOf(reg.attribute);
            info.subRscId = reg.regNumber;
            // The symbols array ends early when it holds a null text.
            uint32_t symbols = reg.symbols ? reg.numSymbols : 0;
            for (uint32_t i = 0; i < symbols; ++i) {
                if (!reg.symbols[i]) {
                    instance_->getLogger().warning("register '%s': %u symbols announced, %u given",
                                                   info.name.c_str(), reg.numSymbols, i);
                    break;
                }
                info.enums.push_back({isString ? OstrelValue::string(reg.symbols[i]) : OstrelValue::numberU64(i),
                                      reg.symbols[i],
                                      {}});
            }
            if (isString) {
                resources.setReadDelegate(info.rscId,
                                          readDelegate(&DoviOstrelAdapter::stringRegisterRead));
                resources.setWriteDelegate(info.rscId, writeDelegate(&DoviOstrelAdapter::stringRegisterWrite));
                continue;
            }
            if (reg.display == vuruvi::DOVI_REGTYPE_INT)
                info.type = "numericSigned";
            else if (reg.display == vuruvi::DOVI_REGTYPE_FLOAT)
                info.type = "numericFp";
            info.registerInfo.lsbOffset = reg.lsbOffset;
            if (reg.bitsWide == 0)
                resources.setReadDelegate(info.rscId,
                                          readDelegate(&DoviOstrelAdapter::zeroWidthRegisterRead));
            else if (reg.bitsWide > 128)
                resources.setReadDelegate(info.rscId,
                                          readDelegate(&DoviOstrelAdapter::wideRegisterRead));
        }
    }
}

int32_t DoviOstrelAdapter::registerRead(const ResourceInfo& resource, ResourceValue& value) {
    vuruvi::DoviReg_t reg;
    reg.regNumber = static_cast<uint32_t>(resource.subRscId);
    uint32_t read = 0;
    const DoviReturn_t status = dovi_->DoviRegRead(1, &reg, &read, true);
    const size_t before = value.data.size();
    value.data.push_back(chunkWord(reg, 0));
    value.data.push_back(chunkWord(reg, 1));
    value.data.resize(before + wordsOf(resource.bitWidth));
    return status == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_reading_resource;
}

int32_t DoviOstrelAdapter::wideRegisterRead(const ResourceInfo& resource, ResourceValue& value) {
    const size_t chunks = (wordsOf(resource.bitWidth) + 1) / 2;
    std::vector<vuruvi::DoviReg_t> regs(chunks);
    for (size_t i = 0; i < chunks; ++i) {
        regs[i].regNumber = static_cast<uint32_t>(resource.subRscId);
        regs[i].offset128 = static_cast<uint16_t>(i);
    }
    uint32_t read = 0;
    const DoviReturn_t status = dovi_->DoviRegRead(static_cast<uint32_t>(chunks), regs.data(), &read, true);
    const size_t before = value.data.size();
    for (const vuruvi::DoviReg_t& reg : regs) {
        value.data.push_back(chunkWord(reg, 0));
        value.data.push_back(chunkWord(reg, 1));
    }
    value.data.resize(before + wordsOf(resource.bitWidth));
    return status == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_reading_resource;
}

int32_t DoviOstrelAdapter::zeroWidthRegisterRead(const ResourceInfo& resource, ResourceValue&) {
    vuruvi::DoviReg_t reg;
    reg.regNumber = static_cast<uint32_t>(resource.subRscId);
    uint32_t read = 0;
    return dovi_->DoviRegRead(0, &reg, &read, true) == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_reading_resource;
}

// One record for registers up to 128 bits, one per 128-bit chunk above; an odd last word goes
// alone with the rest of its record zero.
int32_t DoviOstrelAdapter::registerWrite(const ResourceInfo& resource, const ResourceValue& value) {
    const uint64_t words = wordsOf(resource.bitWidth);
    const size_t chunks = std::max<size_t>(1, (words + 1) / 2);
    std::vector<vuruvi::DoviReg_t> regs(chunks);
    for (size_t i = 0; i < chunks; ++i) {
        regs[i].regNumber = static_cast<uint32_t>(resource.subRscId);
        regs[i].offset128 = static_cast<uint16_t>(i);
        for (int half = 0; half < 2; ++half) {
            const size_t w = 2 * i + half;
            if (w < words && w < value.data.size())
                std::memcpy(regs[i].bytes + 8 * half, &value.data[w], 8);
        }
    }
    uint32_t written = 0;
    return dovi_->DoviRegWrite(static_cast<uint32_t>(chunks), regs.data(), &written, true) == vuruvi::DOVI_STATUS_OK
               ? E_ok
               : E_error_writing_resource;
}

int32_t DoviOstrelAdapter::stringRegisterRead(const ResourceInfo& resource, ResourceValue& value) {
    std::string text;
    DoviReturn_t status = vuruvi::DOVI_STATUS_OK;
    for (uint32_t k = 0;; ++k) {
        // A component whose text never ends must not keep the caller reading.
        if (text.size() >= kMaxStringRegisterBytes) {
            value.text = text;
            return E_error_reading_resource;
        }
        vuruvi::DoviReg_t reg;
        reg.regNumber = static_cast<uint32_t>(resource.subRscId);
        reg.offset128 = static_cast<uint16_t>(k);
        uint32_t read = 0;
        status = dovi_->DoviRegRead(1, &reg, &read, true);
        const size_t length = strnlen(reinterpret_cast<const char*>(reg.bytes), sizeof reg.bytes);
        text.append(reinterpret_cast<const char*>(reg.bytes), length);
        if (length < sizeof reg.bytes || status != vuruvi::DOVI_STATUS_OK)
            break;
    }
    value.text = text;
    return status == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_reading_resource;
}

int32_t DoviOstrelAdapter::stringRegisterWrite(const ResourceInfo& resource, const ResourceValue& value) {
    const std::string& text = value.text;
    const size_t chunks = text.size() / 16 + 1;
    // Chunk numbers are 16 bits wide: a longer text would wrap onto its own beginning.
    if (chunks > 0x10000)
        return E_data_size_error;
    std::vector<vuruvi::DoviReg_t> regs(chunks);
    for (size_t i = 0; i < chunks; ++i) {
        regs[i].regNumber = static_cast<uint32_t>(resource.subRscId);
        regs[i].offset128 = static_cast<uint16_t>(i);
        const size_t begin = 16 * i;
        const size_t length = std::min<size_t>(16, text.size() - begin);
        std::memcpy(regs[i].bytes, text.data() + begin, length);
    }
    uint32_t written = 0;
    return dovi_->DoviRegWrite(static_cast<uint32_t>(chunks), regs.data(), &written, true) == vuruvi::DOVI_STATUS_OK
               ? E_ok
               : E_error_writing_resource;
}

// --- Parameters ---

void DoviOstrelAdapter::addParameters(OstrelInstanceAddOns& addOns) {
    const std::vector<vuruvi::DoviParameterInfo_t> parameters = readPagedList<vuruvi::DoviParameterInfo_t>(
        [this](uint32_t start, uint32_t desired, uint32_t* actual, vuruvi::DoviParameterInfo_t* records) {
            return dovi_->DoviGetParameters(start, desired, actual, records);
        },
        &instance_->getLogger(), "DoviGetParameters");
    if (parameters.empty())
        return;
    addOns.setDefaultResourceReadDelegate(
        readDelegate(&DoviOstrelAdapter::parameterRead));
    addOns.setDefaultResourceWriteDelegate(
        writeDelegate(&DoviOstrelAdapter::parameterWrite));
    addOns.beginResourceGroup("Parameters", "Group containing parameters of this component.", kNoId, {});
    OstrelInstanceResource& resources = addOns.getResourceAddOn();
    for (const vuruvi::DoviParameterInfo_t& parameter : parameters) {
        const std::string description = fieldText(parameter.description);
        if (description == "null")
            continue;
        const std::string name = fieldText(parameter.name);
        ResourceInfo* info;
        if (parameter.dataType == vuruvi::DOVI_PARAM_STRING) {
            info = &addOns.addStringParameter(name, description);
            info->parameterInfo.defaultString = fieldText(parameter.defaultString);
            resources.setReadDelegate(info->rscId,
                                      readDelegate(&DoviOstrelAdapter::stringParameterRead));
            resources.setWriteDelegate(info->rscId, writeDelegate(&DoviOstrelAdapter::stringParameterWrite));
        } else if (parameter.dataType == vuruvi::DOVI_PARAM_BOOL) {
            info = &addOns.addParameter(name, 1, description);
            info->parameterInfo.defaultData = {parameter.defaultValue != 0 ? 1u : 0u};
        } else {
            info = &addOns.addParameter(name, 64, description);
            if (parameter.minValue < parameter.maxValue && parameter.minValue < 0)
                info->type = "numericSigned";
            info->parameterInfo.defaultData = {static_cast<uint64_t>(parameter.defaultValue)};
            info->parameterInfo.min = {static_cast<uint64_t>(parameter.minValue)};
            info->parameterInfo.max = {static_cast<uint64_t>(parameter.maxValue)};
        }
        info->subRscId = parameter.id;
        info->parameterInfo.initOnly = parameter.isRunTime == 0;
        info->rwMode = info->parameterInfo.initOnly ? "r" : "";
    }
}

int32_t DoviOstrelAdapter::parameterRead(const ResourceInfo& resource, ResourceValue& value) {
    vuruvi::DoviParameterValue_t parameter;
    parameter.parameterID = static_cast<uint32_t>(resource.subRscId);
    parameter.dataType = resource.bitWidth == 1 ? vuruvi::DOVI_PARAM_BOOL : vuruvi::DOVI_PARAM_INT;
    uint32_t read = 0;
    const DoviReturn_t status = dovi_->DoviGetParameterValues(1, &read, &parameter);
    value.data.push_back(static_cast<uint64_t>(parameter.intValue));
    return status == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_reading_resource;
}

int32_t DoviOstrelAdapter::stringParameterRead(const ResourceInfo& resource, ResourceValue& value) {
    vuruvi::DoviParameterValue_t parameter;
    parameter.parameterID = static_cast<uint32_t>(resource.subRscId);
    parameter.dataType = vuruvi::DOVI_PARAM_STRING;
    uint32_t read = 0;
    const DoviReturn_t status = dovi_->DoviGetParameterValues(1, &read, &parameter);
    value.text = fieldText(parameter.stringValue);
    return status == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_reading_resource;
}

int32_t DoviOstrelAdapter::parameterWrite(const ResourceInfo& resource, const ResourceValue& value) {
    vuruvi::DoviParameterValue_t parameter;
    parameter.parameterID = static_cast<uint32_t>(resource.subRscId);
    parameter.dataType = resource.bitWidth == 1 ? vuruvi::DOVI_PARAM_BOOL : vuruvi::DOVI_PARAM_INT;
    parameter.intValue = value.data.empty() ? 0 : static_cast<int64_t>(value.data[0]);
    vuruvi::DoviFactoryErrorMessage_t error;
    return dovi_->DoviSetParameters(1, &parameter, &error) == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_writing_resource;
}

int32_t DoviOstrelAdapter::stringParameterWrite(const ResourceInfo& resource, const ResourceValue& value) {
    vuruvi::DoviParameterValue_t parameter;
    // The value field holds 1023 characters: a longer text is refused rather than cut.
    if (value.text.size() >= sizeof parameter.stringValue)
        return E_data_size_error;
    parameter.parameterID = static_cast<uint32_t>(resource.subRscId);
    parameter.dataType = vuruvi::DOVI_PARAM_STRING;
    vuruvi::setDoviText(parameter.stringValue, value.text.c_str());
    vuruvi::DoviFactoryErrorMessage_t error;
    return dovi_->DoviSetParameters(1, &parameter, &error) == vuruvi::DOVI_STATUS_OK ? E_ok : E_error_writing_resource;
}

// --- Memory ---

void DoviOstrelAdapter::addMemorySpaces(OstrelInstanceAddOns& addOns) {
    OstrelLogger* logger = &instance_->getLogger();
    const std::vector<vuruvi::DoviMemSpaceInfo_t> spaces = readPagedList<vuruvi::DoviMemSpaceInfo_t>(
        [this](uint32_t start, uint32_t desired, uint32_t* actual, vuruvi::DoviMemSpaceInfo_t* records) {
            return dovi_->DoviMemGetSpaces(start, desired, actual, records);
        },
        logger, "DoviMemGetSpaces");
    if (spaces.empty())
        return;
    OstrelInstanceMemory& memory = addOns.createMemoryAddOn();
    memory.setDefaultReadDelegate([self = self_](const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                                                 uint64_t count, const MemoryAttributes&, MemoryReadResult& result) {
        return *self ? (*self)->memoryRead(space, address, byteWidth, count, result) : int32_t(E_error_memory_abort);
    });
    memory.setDefaultWriteDelegate([self = self_](const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                                                  uint64_t count, const MemoryAttributes&, const uint64_t* data,
                                                  std::vector<uint64_t>& error) {
        return *self ? (*self)->memoryWrite(space, address, byteWidth, count, data, error)
                     : int32_t(E_error_memory_abort);
    });
    for (const vuruvi::DoviMemSpaceInfo_t& dovi : spaces) {
        const std::vector<vuruvi::DoviMemBlockInfo_t> blocks = readPagedList<vuruvi::DoviMemBlockInfo_t>(
            [&](uint32_t start, uint32_t desired, uint32_t* actual, vuruvi::DoviMemBlockInfo_t* records) {
                return dovi_->DoviMemGetBlocks(dovi.memSpaceId, start, desired, actual, records);
            },
            logger, "DoviMemGetBlocks");
        uint64_t widths = 0;
        if (!blocks.empty())
            for (unsigned k = 0; k < 32 && blocks[0].supportedMultiplesOfMAU[k] != 0; ++k)
                widths |= uint64_t(1) << k;
        MemorySpaceInfo& space = memory.addMemorySpace(fieldText(dovi.memSpaceName));
        space.description = fieldText(dovi.description);
        space.minAddr = dovi.minAddress;
        space.maxAddr = dovi.maxAddress;
        space.endianness = endiannessOf(dovi.endianness);
        space.supportedByteWidths = widths ? widths : ~uint64_t(0);
        space.sideband = [self = self_](const MemorySpaceInfo& s, uint64_t address, const MemoryAttributes&,
                                        const std::vector<std::string>& names,
                                        std::map<std::string, OstrelValue>& result) {
            return *self ? (*self)->memorySideband(s, address, names, result) : int32_t(E_error_memory_abort);
        };
        memorySpaceMap_[space.spaceId] = dovi.memSpaceId;
        // The probe tries the widths the space states.
        probeMaskMap_[space.spaceId] = widths;
    }
}

int32_t DoviOstrelAdapter::memoryRead(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                                      uint64_t count, MemoryReadResult& result) {
    if (count > 0xFFFFFFFFu || byteWidth > 0xFFFFFFFFu)
        return E_data_size_error;
    result.data.resize((byteWidth * count + 7) / 8);
    vuruvi::DoviAddrComplete_t start;
    start.location.spaceId = memorySpaceMap_[space.spaceId];
    start.location.addr = address;
    uint32_t read = 0;
    const DoviReturn_t status = dovi_->DoviMemRead(start, static_cast<uint32_t>(count), static_cast<uint32_t>(byteWidth),
                                                   result.data.data(), &read, false);
    if (read < count) {
        const uint64_t code = static_cast<uint64_t>(static_cast<int64_t>(memoryStatusCode(status)));
        for (uint64_t k = read; k < count; ++k) {
            result.error.push_back(address + k * byteWidth);
            result.error.push_back(code);
        }
    }
    return E_ok;
}

int32_t DoviOstrelAdapter::memoryWrite(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                                       uint64_t count, const uint64_t* data, std::vector<uint64_t>& error) {
    if (count > 0xFFFFFFFFu || byteWidth > 0xFFFFFFFFu)
        return E_data_size_error;
    vuruvi::DoviAddrComplete_t start;
    start.location.spaceId = memorySpaceMap_[space.spaceId];
    start.location.addr = address;
    uint32_t written = 0;
    const DoviReturn_t status = dovi_->DoviMemWrite(start, static_cast<uint32_t>(count),
                                                    static_cast<uint32_t>(byteWidth), data, &written, false);
    if (written < count) {
        const uint64_t code = static_cast<uint64_t>(static_cast<int64_t>(memoryStatusCode(status)));
        for (uint64_t k = written; k < count; ++k) {
            error.push_back(address + k * byteWidth);
            error.push_back(code);
        }
    }
    return E_ok;
}

int32_t DoviOstrelAdapter::memorySideband(const MemorySpaceInfo& space, uint64_t address,
                                          const std::vector<std::string>& names,
                                          std::map<std::string, OstrelValue>& result) {
    if (!memorySpaceMap_.count(space.spaceId))
        return E_unknown_memory_space_id;
    if (!names.empty() && std::find(names.begin(), names.end(), "supportedByteWidths") == names.end())
        return E_ok;
    const auto found = probeMaskMap_.find(space.spaceId);
    const uint64_t mask = found == probeMaskMap_.end() ? 0 : found->second;
    uint64_t answer = 0;
    // Every bit of the mask once, the top one included; widths beyond one transfer are not tried.
    for (unsigned k = 0; k < 64; ++k) {
        const uint64_t width = uint64_t(1) << k;
        if (!(mask & width) || width > OstrelInstanceMemory::kMaxTransferBytes)
            continue;
        MemoryReadResult scratch;
        if (memoryRead(space, address, width, 1, scratch) == E_ok && scratch.error.empty())
            answer |= width;
    }
    result["supportedByteWidths"] = OstrelValue::numberU64(answer);
    return E_ok;
}

// --- Checkpoints and properties ---

void DoviOstrelAdapter::addCheckpoints(OstrelInstanceAddOns& addOns) {
    OstrelInstanceCheckpoint& checkpoints = addOns.createCheckpointAddOn();
    checkpoints.setSaveDelegate([self = self_](const std::string& directory) {
        DoviOstrelAdapter* adapter = *self;
        if (!adapter || !adapter->checkpoint_)
            return int32_t(E_error_saving_checkpoint);
        viz::VIZStreamInterface streams(directory, adapter->instance_->getName());
        return adapter->checkpoint_->save(&streams) ? int32_t(E_ok) : int32_t(E_error_saving_checkpoint);
    });
    checkpoints.setRestoreDelegate([self = self_](const std::string& directory) {
        DoviOstrelAdapter* adapter = *self;
        if (!adapter || !adapter->checkpoint_)
            return int32_t(E_error_restoring_checkpoint);
        viz::VIZStreamInterface streams(directory, adapter->instance_->getName());
        return adapter->checkpoint_->restore(&streams) ? int32_t(E_ok) : int32_t(E_error_restoring_checkpoint);
    });
}

void DoviOstrelAdapter::setProperties(const vuruvi::DoviTargetInfo_t& info) {
    instance_->setProperty("componentName", fieldText(info.targetName));
    instance_->setProperty("version", fieldText(info.version));
    instance_->setProperty("componentType", fieldText(info.componentType));
    instance_->setProperty("description", fieldText(info.description));
    instance_->setProperty("executesSoftware", uint64_t(info.executesSoftware ? 1 : 0));
}

} // namespace ostrel::r0main
