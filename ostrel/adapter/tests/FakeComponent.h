#pragma once
// A component as the adapter sees it through Dovi: a few registers of every kind, parameters,
// one memory space, a checkpoint interface and optionally a trace, with switches for misbehaving
// lists.

#include "framework/component/CheckpointInterface.h"
#include "vuruvi/Dovi.h"

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace adapter_test {

struct FakeRegister {
    vuruvi::DoviRegInfo_t info;
    std::vector<uint8_t> bytes;  // 16 per chunk
};

inline vuruvi::DoviRegInfo_t regInfo(const char* name, uint32_t number, uint32_t bits, uint32_t display = 0,
                                     uint32_t attribute = 0) {
    vuruvi::DoviRegInfo_t info;
    vuruvi::setDoviText(info.name, name);
    vuruvi::setDoviText(info.description, (std::string("the ") + name).c_str());
    info.regNumber = number;
    info.bitsWide = bits;
    info.display = display;
    info.attribute = attribute;
    return info;
}

class FakeCheckpoint : public cp::CheckpointInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    bool save(cp::StreamInterface* streams) override {
        std::stringstream content;
        content << state;
        return streams->writeStream("state", content);
    }
    bool restore(cp::StreamInterface* streams) override {
        std::stringstream content;
        if (!streams->readStream("state", content))
            return false;
        content >> state;
        return true;
    }
    int state = 0;
};

class FakeComponent : public vuruvi::DoviAllUnsupported {
public:
    FakeComponent() {
        static const char* kSymbols[] = {"OFF", "ON"};
        add(regInfo("PLAIN", 1, 32));
        add(regInfo("WIDE", 2, 200));
        add(regInfo("ZERO", 3, 0));
        add(regInfo("TEXT", 4, 128, vuruvi::DOVI_REGTYPE_STRING));
        add(regInfo("SIGNED", 5, 16, vuruvi::DOVI_REGTYPE_INT, vuruvi::DOVI_REG_READ_ONLY));
        add(regInfo("MID", 6, 96, vuruvi::DOVI_REGTYPE_HEX, vuruvi::DOVI_REG_READ_WRITE_RESTRICTED));
        vuruvi::DoviRegInfo_t flag = regInfo("FLAG", 7, 1, vuruvi::DOVI_REGTYPE_SYMBOL, vuruvi::DOVI_REG_WRITE_ONLY_RESTRICTED);
        flag.numSymbols = 2;
        flag.symbols = kSymbols;
        add(flag);
        vuruvi::DoviRegInfo_t lying = regInfo("LYING", 8, 8, vuruvi::DOVI_REGTYPE_SYMBOL);
        lying.numSymbols = 1000;  // and no array
        add(lying);

        parameters = {
            {10, "range", vuruvi::DOVI_PARAM_INT, "a signed range", 1, -5, 5, 2, ""},
            {11, "enable", vuruvi::DOVI_PARAM_BOOL, "switch", 1, 0, 1, 1, ""},
            {12, "label", vuruvi::DOVI_PARAM_STRING, "a text", 1, 0, 0, 0, "none"},
            {13, "hidden", vuruvi::DOVI_PARAM_INT, "null", 1, 0, 9, 0, ""},
            {14, "shown", vuruvi::DOVI_PARAM_INT, "Null", 0, 0, 9, 0, ""},
        };
        for (const auto& p : parameters)
            values[p.id] = p.defaultValue;
        texts[12] = "none";
        memory.assign(0x100, 0);
        for (size_t i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(i);
    }

    void add(const vuruvi::DoviRegInfo_t& info) {
        const size_t chunks = info.bitsWide == 0 ? 1 : (info.bitsWide + 127) / 128;
        registers[info.regNumber] = {info, std::vector<uint8_t>(16 * chunks, 0)};
        order.push_back(info.regNumber);
    }

    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        if (!std::strcmp(name, "vuruvi.Dovi2"))
            return this;
        if (!std::strcmp(name, "CheckpointInterface0") && withCheckpoint)
            return &checkpoint;
        if (!std::strcmp(name, "ComponentTraceInterface1") && trace)
            return trace;
        return nullptr;
    }

    // Lists answer `extra` more records than asked for when set.
    template <class Record>
    vuruvi::DoviReturn_t page(const std::vector<Record>& all, uint32_t start, uint32_t desired, uint32_t* actual,
                              Record* out) {
        uint32_t n = 0;
        for (uint32_t i = start; i < all.size() && n < desired; ++i)
            out[n++] = all[i];
        *actual = n + overcount;
        return vuruvi::DOVI_STATUS_OK;
    }

    vuruvi::DoviReturn_t DoviRegGetGroups(uint32_t start, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviRegGroup_t* groups) override {
        vuruvi::DoviRegGroup_t group;
        group.groupID = 9;
        vuruvi::setDoviText(group.name, "Core");
        vuruvi::setDoviText(group.description, "core registers");
        return page(std::vector<vuruvi::DoviRegGroup_t>{group}, start, desired, actual, groups);
    }
    vuruvi::DoviReturn_t DoviRegGetMap(uint32_t groupId, uint32_t start, uint32_t desired, uint32_t* actual,
                                       vuruvi::DoviRegInfo_t* out) override {
        std::vector<vuruvi::DoviRegInfo_t> all;
        if (groupId == 9)
            for (uint32_t number : order)
                all.push_back(registers[number].info);
        return page(all, start, desired, actual, out);
    }
    vuruvi::DoviReturn_t DoviRegRead(uint32_t count, vuruvi::DoviReg_t* regs, uint32_t* read, bool) override {
        readCalls.push_back(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (regs[i].regNumber == 4 && endlessText) {
                std::memset(regs[i].bytes, 'x', 16);
                continue;
            }
            const FakeRegister& reg = registers.at(regs[i].regNumber);
            const size_t at = 16u * regs[i].offset128;
            if (at + 16 <= reg.bytes.size())
                std::memcpy(regs[i].bytes, &reg.bytes[at], 16);
            else
                std::memset(regs[i].bytes, 0, 16);
        }
        *read = count;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviRegWrite(uint32_t count, const vuruvi::DoviReg_t* regs, uint32_t* written, bool) override {
        writeCalls.push_back(count);
        for (uint32_t i = 0; i < count; ++i) {
            FakeRegister& reg = registers.at(regs[i].regNumber);
            const size_t at = 16u * regs[i].offset128;
            if (at + 16 > reg.bytes.size())
                reg.bytes.resize(at + 16);
            std::memcpy(&reg.bytes[at], regs[i].bytes, 16);
        }
        *written = count;
        return vuruvi::DOVI_STATUS_OK;
    }

    vuruvi::DoviReturn_t DoviGetParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                           vuruvi::DoviParameterInfo_t* out) override {
        return page(parameters, start, desired, actual, out);
    }
    vuruvi::DoviReturn_t DoviGetParameterValues(uint32_t count, uint32_t* countRead,
                                                vuruvi::DoviParameterValue_t* out) override {
        for (uint32_t i = 0; i < count; ++i) {
            out[i].intValue = values[out[i].parameterID];
            vuruvi::setDoviText(out[i].stringValue, texts[out[i].parameterID].c_str());
        }
        *countRead = count;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* in,
                                           vuruvi::DoviFactoryErrorMessage_t*) override {
        for (uint32_t i = 0; i < count; ++i) {
            values[in[i].parameterID] = in[i].intValue;
            texts[in[i].parameterID] = in[i].stringValue;
            lastSetType = in[i].dataType;
        }
        return vuruvi::DOVI_STATUS_OK;
    }

    vuruvi::DoviReturn_t DoviMemGetSpaces(uint32_t start, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviMemSpaceInfo_t* out) override {
        vuruvi::DoviMemSpaceInfo_t space;
        vuruvi::setDoviText(space.memSpaceName, "ram");
        vuruvi::setDoviText(space.description, "test memory");
        space.memSpaceId = 5;
        space.maxAddress = 0xFF;
        space.endianness = spaceEndianness;
        return page(std::vector<vuruvi::DoviMemSpaceInfo_t>{space}, start, desired, actual, out);
    }
    vuruvi::DoviReturn_t DoviMemGetBlocks(uint32_t spaceId, uint32_t start, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviMemBlockInfo_t* out) override {
        vuruvi::DoviMemBlockInfo_t block;
        std::memcpy(block.supportedMultiplesOfMAU, multiples, sizeof multiples);
        std::vector<vuruvi::DoviMemBlockInfo_t> all;
        if (spaceId == 5)
            all.push_back(block);
        return page(all, start, desired, actual, out);
    }
    vuruvi::DoviReturn_t DoviMemRead(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize, void* data,
                                     uint32_t* read, bool sideEffects) override {
        lastSideEffects = sideEffects;
        uint32_t n = 0;
        // Units up to `readableEnd` and of the widths the component takes are served.
        for (; n < units; ++n) {
            const uint64_t at = start.location.addr + uint64_t(n) * unitSize;
            if (at + unitSize > readableEnd || unitSize > 8)
                break;
            std::memcpy(static_cast<uint8_t*>(data) + uint64_t(n) * unitSize, &memory[at], unitSize);
        }
        *read = n;
        return n == units ? vuruvi::DOVI_STATUS_OK : vuruvi::DOVI_STATUS_PermissionDenied;
    }
    vuruvi::DoviReturn_t DoviMemWrite(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize,
                                      const void* data, uint32_t* written, bool) override {
        std::memcpy(&memory[start.location.addr], data, uint64_t(units) * unitSize);
        *written = units;
        return vuruvi::DOVI_STATUS_OK;
    }

    std::map<uint32_t, FakeRegister> registers;
    std::vector<uint32_t> order;
    std::vector<vuruvi::DoviParameterInfo_t> parameters;
    std::map<uint32_t, int64_t> values;
    std::map<uint32_t, std::string> texts;
    std::vector<uint8_t> memory;
    uint64_t readableEnd = 0x100;
    uint32_t multiples[32] = {1, 2, 4, 8};
    uint8_t spaceEndianness = 1;
    uint32_t overcount = 0;
    bool endlessText = false;
    bool withCheckpoint = true;
    bool lastSideEffects = true;
    uint32_t lastSetType = 0;
    std::vector<uint32_t> readCalls;
    std::vector<uint32_t> writeCalls;
    FakeCheckpoint checkpoint;
    vuruvi::CAInterface* trace = nullptr;
};

} // namespace adapter_test
