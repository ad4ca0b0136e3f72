#include "framework/debug/DoviBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace zt {

namespace {

constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
constexpr size_t kChunk = 16;      // characters of a text register per request entry
constexpr size_t kBytePiece = 15;  // characters a byte delegate moves per text chunk

bool isWriteOnly(uint32_t attribute) {
    return attribute == vuruvi::DOVI_REG_WRITE_ONLY || attribute == vuruvi::DOVI_REG_WRITE_ONLY_RESTRICTED;
}
bool isReadOnly(uint32_t attribute) {
    return attribute == vuruvi::DOVI_REG_READ_ONLY || attribute == vuruvi::DOVI_REG_READ_ONLY_RESTRICTED;
}

std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Storage accessors for registers that only give their storage address, by byte count.
template <size_t Bytes>
vuruvi::DoviReturn_t storageRead(void*, void* value, uint8_t* bytes, bool) {
    std::memcpy(bytes, value, Bytes);
    return vuruvi::DOVI_STATUS_OK;
}
template <size_t Bytes>
vuruvi::DoviReturn_t storageWrite(void*, void* value, const uint8_t* bytes, bool) {
    std::memcpy(value, bytes, Bytes);
    return vuruvi::DOVI_STATUS_OK;
}
vuruvi::DoviReturn_t bitRead(void*, void* value, uint8_t* bytes, bool) {
    bytes[0] = *static_cast<uint8_t*>(value) != 0;
    return vuruvi::DOVI_STATUS_OK;
}
vuruvi::DoviReturn_t bitWrite(void*, void* value, const uint8_t* bytes, bool) {
    *static_cast<uint8_t*>(value) = bytes[0] & 1;
    return vuruvi::DOVI_STATUS_OK;
}

struct StorageAccess {
    uint32_t width;
    RegisterByteRead* read;
    RegisterByteWrite* write;
};
constexpr StorageAccess kStorageAccess[] = {
    {1, &bitRead, &bitWrite},
    {8, &storageRead<1>, &storageWrite<1>},
    {16, &storageRead<2>, &storageWrite<2>},
    {32, &storageRead<4>, &storageWrite<4>},
    {64, &storageRead<8>, &storageWrite<8>},
};

// The fallbacks reach the adaptor's overridable register functions.
vuruvi::DoviReturn_t fallbackRead(void* base, uint32_t id, uint64_t* words, bool sideEffects) {
    return static_cast<DoviBase*>(base)->RegisterRead(id, words, sideEffects);
}
vuruvi::DoviReturn_t fallbackWrite(void* base, uint32_t id, uint64_t* words, bool sideEffects) {
    return static_cast<DoviBase*>(base)->RegisterWrite(id, words, sideEffects);
}
vuruvi::DoviReturn_t fallbackReadText(void* base, uint32_t id, std::string& text, bool sideEffects) {
    return static_cast<DoviBase*>(base)->RegisterReadString(id, text, sideEffects);
}
vuruvi::DoviReturn_t fallbackWriteText(void* base, uint32_t id, const std::string& text, bool sideEffects) {
    return static_cast<DoviBase*>(base)->RegisterWriteString(id, text, sideEffects);
}

uint32_t wordsFor(uint32_t bits) { return (bits + 63) / 64; }

} // namespace

// --- Adding ---

bool DoviBase::AddRegister(const DoviRegisterDescription& description, const DoviRegisterDelegates& delegates) {
    const uint32_t number = static_cast<uint32_t>(registers_.size());
    DoviRegister reg;
    reg.description = description;
    reg.delegates = delegates;
    if (description.compoundParentId == kNoCompoundParent) {
        compounds_[description.id].push_back(number);
    } else {
        auto list = compounds_.find(description.compoundParentId);
        if (list == compounds_.end()) {
            std::printf("DoviBase::construct, component '%s':  Component register '%s' references no existing "
                        "compound register with registerId %d. The register is not added.\n",
                        instanceName_.c_str(), description.name.c_str(), description.compoundParentId);
            return false;
        }
        DoviRegister& compound = registers_[list->second.front()];
        compound.info.details.type = vuruvi::DOVI_REGTYPE_Compound;
        ++compound.info.details.count;
        list->second.push_back(number);
        reg.description.groups = compound.description.groups;
        reg.description.isPipeStageField = compound.description.isPipeStageField;
    }

    vuruvi::DoviRegInfo_t& info = reg.info;
    vuruvi::setDoviText(info.name, description.name.c_str());
    vuruvi::setDoviText(info.description, description.description.c_str());
    info.regNumber = number;
    info.bitsWide = description.bitsWide;
    info.hasSideEffects = description.hasSideEffects;
    info.display = description.display;
    if (description.display == vuruvi::DOVI_REGTYPE_FLOAT)
        vuruvi::setDoviText(info.fpFormat, description.fpFormat.c_str());
    if (description.display == vuruvi::DOVI_REGTYPE_SYMBOL)
        info.numSymbols = static_cast<uint32_t>(description.symbols.size());
    info.lsbOffset = description.lsbOffset;
    info.dwarfIndex = description.dwarfIndex;
    info.isPipeStageField = reg.description.isPipeStageField;
    info.attribute = description.attribute;
    installDefaultDelegates(reg);

    const std::string groups = reg.description.groups;
    const bool groupFlag = description.groupFlag;
    registers_.push_back(std::move(reg));
    for (const std::string& symbol : registers_.back().description.symbols)
        registers_.back().symbolTexts.push_back(symbol.c_str());
    aggregatedRegisters_.emplace_back();
    addToGroups(number, groups, groupFlag);
    return true;
}

void DoviBase::installDefaultDelegates(DoviRegister& reg) {
    DoviRegisterDelegates& d = reg.delegates;
    const uint32_t number = static_cast<uint32_t>(registers_.size());
    const DoviRegisterDescription& desc = reg.description;
    const StorageAccess* storage = nullptr;
    for (const StorageAccess& access : kStorageAccess)
        if (access.width == desc.bitsWide)
            storage = &access;
    auto cannot = [&](const char* direction) {
        if (desc.lsbOffset != 0)
            std::fprintf(stderr,
                         "DoviBase::AddRegister: Cannot assign default register access %s function for register "
                         "table entry %d, LSB offset %d\n",
                         direction, number, desc.lsbOffset);
        else
            std::fprintf(stderr,
                         "DoviBase::AddRegister: Cannot assign default register access %s function for register "
                         "table entry %d, bitwidth %d\n",
                         direction, number, desc.bitsWide);
    };
    // Registers without storage reach the adaptor's overridable functions; with storage, an
    // accessor of its width.
    auto install = [&](auto& byte, auto& word, auto& text, auto* fallbackWord, auto* fallbackText,
                       auto* storageAccess, const char* direction) {
        if (byte)
            return;
        if (!d.value) {
            if (reg.isText() && !text)
                text = {this, fallbackText};
            else if (!reg.isText() && !word)
                word = {this, fallbackWord};
        } else if (!reg.isText()) {
            if (desc.lsbOffset == 0 && storageAccess)
                byte = {nullptr, storageAccess};
            else
                cannot(direction);
        }
    };
    install(d.byteRead, d.wordRead, d.textRead, &fallbackRead, &fallbackReadText, storage ? storage->read : nullptr,
            "read");
    install(d.byteWrite, d.wordWrite, d.textWrite, &fallbackWrite, &fallbackWriteText,
            storage ? storage->write : nullptr, "write");
}

void DoviBase::addToGroups(uint32_t number, const std::string& groups, bool groupFlag) {
    size_t start = 0;
    while (start <= groups.size()) {
        size_t comma = groups.find(',', start);
        std::string name = trim(groups.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? groups.size() + 1 : comma + 1;
        if (name.empty())
            continue;
        auto group = std::find_if(groups_.begin(), groups_.end(),
                                  [&](const DoviRegisterGroup& g) { return name == g.info.name; });
        if (group == groups_.end()) {
            DoviRegisterGroup created;
            created.info.groupID = static_cast<uint32_t>(groups_.size());
            vuruvi::setDoviText(created.info.name, name.c_str());
            vuruvi::setDoviText(created.info.description, name.c_str());
            created.info.groupFlag = groupFlag;
            groups_.push_back(created);
            aggregatedGroups_.emplace_back();
            ++features_.nrRegisterGroups;
            group = groups_.end() - 1;
        }
        group->info.numRegsInGroup = static_cast<uint32_t>(group->registers.size() + 1);
        group->registers.push_back(number);
    }
}

bool DoviBase::addRegisterFromValues(const std::string& name, const std::string& groups, uint32_t id,
                                     uint32_t bitsWide, uint32_t display, const std::string& description, void* value,
                                     const DoviRegisterDelegates& delegates) {
    DoviRegisterDescription desc;
    desc.name = name;
    desc.groups = groups;
    desc.id = id;
    desc.bitsWide = bitsWide;
    desc.display = display;
    desc.description = description;
    DoviRegisterDelegates withValue = delegates;
    withValue.value = value;
    return AddRegister(desc, withValue);
}

bool DoviBase::addRegisterSimple(const std::string& name, uint32_t id, uint32_t bitsWide, uint32_t display,
                                 const std::string& description) {
    DoviRegisterDescription desc;
    desc.name = name;
    desc.id = id;
    desc.compoundParentId = id;
    desc.bitsWide = bitsWide;
    desc.display = display;
    desc.description = description;
    return AddRegister(desc);
}

void DoviBase::reportNotImplemented(const char* function) const {
    std::printf("DoviBase::%s not implemented for component '%s'\n", function,
                instanceName_.empty() ? "<Unknown>" : instanceName_.c_str());
}

vuruvi::DoviReturn_t DoviBase::RegisterRead(uint32_t, uint64_t*, bool) {
    reportNotImplemented("RegisterRead");
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::RegisterReadString(uint32_t, std::string&, bool) {
    reportNotImplemented("RegisterReadString");
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::RegisterWrite(uint32_t, uint64_t*, bool) {
    reportNotImplemented("RegisterWrite");
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::RegisterWriteString(uint32_t, const std::string&, bool) {
    reportNotImplemented("RegisterWriteString");
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}

// --- Queries ---

const DoviRegister* DoviBase::ownRegister(uint32_t number) const {
    return number < registers_.size() ? &registers_[number] : nullptr;
}

const DoviBase::AggregatedRegister* DoviBase::aggregatedRegister(uint32_t number) const {
    if (number < registers_.size() || number >= aggregatedRegisters_.size())
        return nullptr;
    return &aggregatedRegisters_[number];
}

vuruvi::DoviReturn_t DoviBase::DoviRegGetGroups(uint32_t groupIndex, uint32_t desired, uint32_t* actual,
                                                vuruvi::DoviRegGroup_t* groups) {
    if (!startQuery(actual, groups))
        return vuruvi::DOVI_STATUS_IllegalArgument;
    uint32_t index = groupIndex;
    while (*actual < desired && index < groups_.size())
        groups[(*actual)++] = groups_[index++].info;
    while (*actual < desired && index < aggregatedGroups_.size()) {
        const AggregatedGroup& group = aggregatedGroups_[index];
        vuruvi::DoviRegGroup_t* out = groups + *actual;
        uint32_t got = 0;
        if (group.child->DoviRegGetGroups(group.childGroup, 1, &got, out) != vuruvi::DOVI_STATUS_OK || got == 0)
            break;
        out->groupID = index;
        std::string name = group.prefix + out->description;
        vuruvi::setDoviText(out->name, name.c_str());
        vuruvi::setDoviText(out->description, name.c_str());
        ++*actual;
        ++index;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviRegGetMap(uint32_t groupId, uint32_t start, uint32_t desired, uint32_t* actual,
                                             vuruvi::DoviRegInfo_t* registers) {
    if (!startQuery(actual, registers))
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (groupId == kAllGroups) {
        // Each group's registers in group order; only the groups that reach the window are fetched.
        uint32_t position = 0;
        for (uint32_t g = 0; g < aggregatedGroups_.size() && *actual < desired; ++g) {
            vuruvi::DoviRegGroup_t group;
            uint32_t got = 0;
            vuruvi::DoviReturn_t status = DoviRegGetGroups(g, 1, &got, &group);
            if (status != vuruvi::DOVI_STATUS_OK)
                return status;
            uint32_t size = group.numRegsInGroup;
            if (position + size <= start) {
                position += size;
                continue;
            }
            uint32_t from = start > position ? start - position : 0;
            uint32_t count = 0;
            status = DoviRegGetMap(g, from, desired - *actual, &count, registers + *actual);
            if (status != vuruvi::DOVI_STATUS_OK)
                return status;
            *actual += count;
            position += size;
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    if (groupId < groups_.size()) {
        const std::vector<uint32_t>& list = groups_[groupId].registers;
        for (uint32_t i = start; i < list.size() && *actual < desired; ++i) {
            const DoviRegister& reg = registers_[list[i]];
            vuruvi::DoviRegInfo_t& out = registers[(*actual)++];
            out = reg.info;
            out.symbols = reg.symbolTexts.empty() ? nullptr : const_cast<const char**>(reg.symbolTexts.data());
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    if (groupId < aggregatedGroups_.size()) {
        const AggregatedGroup& group = aggregatedGroups_[groupId];
        uint32_t count = 0;
        vuruvi::DoviReturn_t status = group.child->DoviRegGetMap(group.childGroup, start, desired, &count, registers);
        if (status != vuruvi::DOVI_STATUS_OK)
            return status;
        *actual = std::min(count, desired);
        for (uint32_t i = 0; i < *actual; ++i)
            registers[i].regNumber = group.registerBase + start + i;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviRegGetCompound(uint32_t compound, uint32_t componentIndex, uint32_t desired,
                                                  uint32_t* actual, uint32_t* numbers) {
    if (!startQuery(actual, numbers))
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (const DoviRegister* reg = ownRegister(compound)) {
        auto list = compounds_.find(reg->description.id);
        if (list == compounds_.end())
            return vuruvi::DOVI_STATUS_OK;
        for (size_t i = componentIndex + 1; i < list->second.size() && *actual < desired; ++i)
            numbers[(*actual)++] = list->second[i];
        return vuruvi::DOVI_STATUS_OK;
    }
    if (const AggregatedRegister* agg = aggregatedRegister(compound)) {
        vuruvi::DoviReturn_t status =
            agg->child->DoviRegGetCompound(agg->childRegister, componentIndex, desired, actual, numbers);
        for (uint32_t i = 0; i < *actual; ++i)
            numbers[i] += compound - agg->childRegister;
        return status;
    }
    return vuruvi::DOVI_STATUS_OK;
}

// --- Access ---

// Consecutive entries that fall into one child's group go to the child in one call.
template <class Entry, class Call>
vuruvi::DoviReturn_t DoviBase::forwardRegisterBatch(uint32_t count, Entry* entries, uint32_t& index, Call call) {
    const AggregatedRegister* first = aggregatedRegister(entries[index].regNumber);
    uint32_t batch = std::min(first->leftInGroup, count - index);
    std::vector<vuruvi::DoviReg_t> copy(entries + index, entries + index + batch);
    for (vuruvi::DoviReg_t& entry : copy)
        entry.regNumber = aggregatedRegister(entry.regNumber) ? aggregatedRegister(entry.regNumber)->childRegister
                                                              : entry.regNumber;
    uint32_t done = 0;
    vuruvi::DoviReturn_t status = call(first->child, batch, copy.data(), &done);
    for (uint32_t i = 0; i < done && i < batch; ++i) {
        if constexpr (!std::is_const_v<Entry>) {
            uint32_t number = entries[index + i].regNumber;
            entries[index + i] = copy[i];
            entries[index + i].regNumber = number;
        }
    }
    index += std::min(done, batch);
    return status;
}

vuruvi::DoviReturn_t DoviBase::DoviRegRead(uint32_t count, vuruvi::DoviReg_t* entries, uint32_t* read,
                                           bool sideEffects) {
    if (!entries || !read || flagOutOfRange(sideEffects))
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *read = 0;
    uint32_t index = 0;
    vuruvi::DoviReturn_t status = vuruvi::DOVI_STATUS_OK;
    while (index < count && status == vuruvi::DOVI_STATUS_OK) {
        vuruvi::DoviReg_t& entry = entries[index];
        if (isWriteOnly(entry.attribute)) {
            status = vuruvi::DOVI_STATUS_PermissionDenied;
            break;
        }
        currentSlice_ = entry.offset128;
        if (ownRegister(entry.regNumber)) {
            status = runProxied([&] { return regReadOwn(registers_[entry.regNumber], entry, sideEffects); });
            if (status == vuruvi::DOVI_STATUS_OK)
                ++index;
        } else if (aggregatedRegister(entry.regNumber)) {
            status = forwardRegisterBatch(count, entries, index, [&](vuruvi::Dovi* child, uint32_t n,
                                                                     vuruvi::DoviReg_t* batch, uint32_t* done) {
                return child->DoviRegRead(n, batch, done, sideEffects);
            });
        } else {
            break;
        }
    }
    *read = index;
    return status;
}

vuruvi::DoviReturn_t DoviBase::DoviRegWrite(uint32_t count, const vuruvi::DoviReg_t* entries, uint32_t* written,
                                            bool sideEffects) {
    if (!entries || !written || flagOutOfRange(sideEffects))
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *written = 0;
    uint32_t index = 0;
    vuruvi::DoviReturn_t status = vuruvi::DOVI_STATUS_OK;
    while (index < count && status == vuruvi::DOVI_STATUS_OK) {
        const vuruvi::DoviReg_t& entry = entries[index];
        if (const DoviRegister* reg = ownRegister(entry.regNumber)) {
            if (isReadOnly(reg->description.attribute)) {
                status = vuruvi::DOVI_STATUS_PermissionDenied;
                break;
            }
            currentSlice_ = entry.offset128;
            status = runProxied([&] { return regWriteOwn(registers_[entry.regNumber], entry, sideEffects); });
            if (status == vuruvi::DOVI_STATUS_OK)
                ++index;
        } else if (aggregatedRegister(entry.regNumber)) {
            status = forwardRegisterBatch(count, entries, index, [&](vuruvi::Dovi* child, uint32_t n,
                                                                     vuruvi::DoviReg_t* batch, uint32_t* done) {
                return child->DoviRegWrite(n, batch, done, sideEffects);
            });
        } else {
            break;
        }
    }
    *written = index;
    if (status == vuruvi::DOVI_STATUS_OK && index == count)
        callbacks_->refresh(vuruvi::DOVI_REFRESH_Registers);
    return status;
}

vuruvi::DoviReturn_t DoviBase::readText(DoviRegister& reg, std::string& text, bool sideEffects) {
    const DoviRegisterDelegates& d = reg.delegates;
    text.clear();
    if (d.textRead)
        return d.textRead(reg.description.id, text, sideEffects);
    if (d.byteRead) {
        // Byte 15 carries the chunk index; a delegate that changes it has no further chunks.
        for (uint32_t chunk = 0; chunk < 256; ++chunk) {
            uint8_t buffer[16] = {};
            buffer[15] = static_cast<uint8_t>(chunk);
            vuruvi::DoviReturn_t status = d.byteRead(d.value, buffer, sideEffects);
            if (status != vuruvi::DOVI_STATUS_OK)
                return status;
            size_t length = strnlen(reinterpret_cast<char*>(buffer), kBytePiece);
            text.append(reinterpret_cast<char*>(buffer), length);
            if (length < kBytePiece || buffer[15] != chunk)
                break;
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    if (d.value)
        text = *static_cast<std::string*>(d.value);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::writeText(DoviRegister& reg, const std::string& text, bool sideEffects) {
    const DoviRegisterDelegates& d = reg.delegates;
    if (d.textWrite)
        return d.textWrite(reg.description.id, text, sideEffects);
    if (d.byteWrite) {
        if (text.size() <= kBytePiece) {
            uint8_t buffer[16] = {};
            std::memcpy(buffer, text.data(), text.size());
            return d.byteWrite(d.value, buffer, sideEffects);
        }
        for (size_t offset = 0, piece = 0; offset < text.size(); offset += 14, ++piece) {
            uint8_t buffer[16] = {};
            std::memcpy(buffer, text.data() + offset, std::min<size_t>(14, text.size() - offset));
            buffer[15] = static_cast<uint8_t>(piece);
            vuruvi::DoviReturn_t status = d.byteWrite(d.value, buffer, sideEffects);
            if (status != vuruvi::DOVI_STATUS_OK)
                return status;
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    if (d.value)
        *static_cast<std::string*>(d.value) = text;
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::readRegisterValue(DoviRegister& reg, uint64_t* words, uint32_t wordCount,
                                                 bool sideEffects) {
    const DoviRegisterDelegates& d = reg.delegates;
    std::fill(words, words + wordCount, 0);
    if (d.wordRead)
        return d.wordRead(reg.description.id, words, sideEffects);
    if (d.byteRead) {
        uint32_t bytes = (reg.description.lsbOffset % 64 + reg.description.bitsWide + 7) / 8;
        std::vector<uint8_t> buffer(std::max<size_t>(bytes, 16), 0);
        vuruvi::DoviReturn_t status = d.byteRead(d.value, buffer.data(), sideEffects);
        std::memcpy(words, buffer.data(), std::min<size_t>(bytes, wordCount * 8));
        return status;
    }
    return vuruvi::DOVI_STATUS_OK;
}

namespace {

// Bit operations over little-endian arrays of 64-bit words.
void shiftRight(std::vector<uint64_t>& words, uint32_t bits) {
    if (bits == 0)
        return;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (words[i] >> bits) | (i + 1 < words.size() ? words[i + 1] << (64 - bits) : 0);
}
void shiftLeft(std::vector<uint64_t>& words, uint32_t bits) {
    if (bits == 0)
        return;
    for (size_t i = words.size(); i-- > 0;)
        words[i] = (words[i] << bits) | (i > 0 ? words[i - 1] >> (64 - bits) : 0);
}
std::vector<uint64_t> maskOf(size_t wordCount, uint32_t width, uint32_t offset) {
    std::vector<uint64_t> mask(wordCount, 0);
    for (uint32_t bit = offset; bit < offset + width && bit / 64 < wordCount; ++bit)
        mask[bit / 64] |= uint64_t(1) << (bit % 64);
    return mask;
}

} // namespace

vuruvi::DoviReturn_t DoviBase::regReadOwn(DoviRegister& reg, vuruvi::DoviReg_t& entry, bool sideEffects) {
    std::memset(entry.bytes, 0, sizeof(entry.bytes));
    if (reg.isText()) {
        if (entry.offset128 == 0) {
            vuruvi::DoviReturn_t status = readText(reg, reg.textCache, sideEffects);
            if (status != vuruvi::DOVI_STATUS_OK)
                return status;
        }
        size_t from = size_t(entry.offset128) * kChunk;
        if (from < reg.textCache.size())
            std::memcpy(entry.bytes, reg.textCache.data() + from, std::min(kChunk, reg.textCache.size() - from));
        return vuruvi::DOVI_STATUS_OK;
    }
    const uint32_t offset = reg.description.lsbOffset % 64;
    const uint32_t width = reg.description.bitsWide;
    std::vector<uint64_t> words(wordsFor(offset + width) + 1, 0);
    vuruvi::DoviReturn_t status = readRegisterValue(reg, words.data(), static_cast<uint32_t>(words.size()), sideEffects);
    if (status != vuruvi::DOVI_STATUS_OK)
        return status;
    shiftRight(words, offset);
    std::vector<uint64_t> mask = maskOf(words.size(), width, 0);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] &= mask[i];
    size_t first = size_t(entry.offset128) * 2;
    uint64_t slice[2] = {first < words.size() ? words[first] : 0, first + 1 < words.size() ? words[first + 1] : 0};
    std::memcpy(entry.bytes, slice, sizeof(slice));
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::regWriteOwn(DoviRegister& reg, const vuruvi::DoviReg_t& entry, bool sideEffects) {
    const DoviRegisterDelegates& d = reg.delegates;
    if (reg.isText()) {
        if (entry.offset128 == 0)
            reg.textCache.clear();
        size_t length = strnlen(reinterpret_cast<const char*>(entry.bytes), kChunk);
        reg.textCache.append(reinterpret_cast<const char*>(entry.bytes), length);
        if (length == kChunk)
            return vuruvi::DOVI_STATUS_OK;  // the text continues in the next entry
        return writeText(reg, reg.textCache, sideEffects);
    }
    const uint32_t offset = reg.description.lsbOffset % 64;
    const uint32_t width = reg.description.bitsWide;
    const size_t wordCount = std::max<size_t>(wordsFor(offset + width), size_t(entry.offset128) * 2 + 2) + 1;
    std::vector<uint64_t> value(wordCount, 0);
    std::memcpy(&value[size_t(entry.offset128) * 2], entry.bytes, sizeof(entry.bytes));
    shiftLeft(value, offset);
    std::vector<uint64_t> current(wordCount, 0);
    // Only a write of part of the register needs the rest of it: reading a register can have
    // effects of its own, which a debugger writing the whole register never asked for.
    if (offset != 0 || entry.offset128 != 0 || width > 128) {
        vuruvi::DoviReturn_t status =
            readRegisterValue(reg, current.data(), static_cast<uint32_t>(current.size()), sideEffects);
        if (status != vuruvi::DOVI_STATUS_OK && status != vuruvi::DOVI_STATUS_CmdNotSupported)
            return status;
    }
    // Only this slice's bits of the register change.
    uint32_t sliceStart = entry.offset128 * 128u;
    uint32_t sliceWidth = width > sliceStart ? std::min(128u, width - sliceStart) : 0;
    std::vector<uint64_t> mask = maskOf(wordCount, sliceWidth, offset + sliceStart);
    for (size_t i = 0; i < wordCount; ++i)
        current[i] = (current[i] & ~mask[i]) | (value[i] & mask[i]);
    if (d.wordWrite)
        return d.wordWrite(reg.description.id, current.data(), sideEffects);
    if (d.byteWrite) {
        std::vector<uint8_t> bytes(wordCount * 8);
        std::memcpy(bytes.data(), current.data(), bytes.size());
        return d.byteWrite(d.value, bytes.data(), sideEffects);
    }
    return vuruvi::DOVI_STATUS_OK;
}

uint64_t DoviBase::DoviGetPC() {
    vuruvi::DoviTargetFeatures_t features;
    if (DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK)
        return 0;
    vuruvi::DoviReg_t reg;
    reg.regNumber = features.nPCRegNum;
    uint32_t read = 0;
    if (DoviRegRead(1, &reg, &read, false) != vuruvi::DOVI_STATUS_OK || read != 1)
        return 0;
    uint64_t pc = 0;
    std::memcpy(&pc, reg.bytes, sizeof(pc));
    return pc;
}

uint64_t DoviBase::DoviGetPC(bool* isVirtual) {
    if (isVirtual)
        *isVirtual = true;
    return DoviGetPC();
}

} // namespace zt
