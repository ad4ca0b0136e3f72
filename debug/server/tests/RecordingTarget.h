#pragma once
// A target that writes down every call the server makes on it, with its arguments, and answers
// with fixed values; a disassembler that delivers fixed answers through its callback.

#include "debug/server/DoviServer.h"

#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace testing_dovi {

class FixedDisassembler : public vuruvi::DoviDisassembler {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    uint32_t GetType() override { return vuruvi::DOVI_DISASSEMBLER_TYPE_STANDARD; }
    uint32_t GetModeCount() override { return 2; }
    void GetModeNames(vuruvi::DoviDisassemblerCB* cb) override {
        cb->ReceiveModeName(0, "A64");
        cb->ReceiveModeName(1, "T32");
    }
    uint32_t GetCurrentMode() override { return 1; }
    uint32_t GetSourceReferenceForAddress(vuruvi::DoviDisassemblerCB* cb, const vuruvi::DoviAddr_t& a) override {
        cb->ReceiveSourceReference(a, "main.c", 12);
        return 0;
    }
    uint32_t GetAddressForSourceReference(const char*, uint32_t line, vuruvi::DoviAddr_t* a) override {
        *a = {1, line * 4ull};
        return 0;
    }
    uint32_t GetDisassembly(vuruvi::DoviDisassemblerCB* cb, const vuruvi::DoviAddr_t& a, vuruvi::DoviAddr_t* next,
                            uint32_t, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i)
            cb->ReceiveDisassembly({a.spaceId, a.addr + 4 * i}, "d503201f", ("nop " + std::to_string(i)).c_str());
        *next = {a.spaceId, a.addr + 4 * count};
        return 0;
    }
    uint32_t GetInstructionType(const vuruvi::DoviAddr_t&, uint32_t* type) override {
        *type = vuruvi::DOVI_DISASSEMBLER_INSTRUCTION_TYPE_CALL;
        return 0;
    }
};

class RecordingTarget : public vuruvi::DoviAllUnsupported {
public:
    std::vector<std::string> calls;
    std::vector<vuruvi::DoviCallbackObj*> callbacks;
    FixedDisassembler disassembler;
    bool withDisassembler = true;

    template <class... Args> void note(const char* name, Args... args) {
        std::ostringstream line;
        line << name << '(';
        [[maybe_unused]] const char* separator = "";
        ((line << separator << args, separator = ","), ...);
        line << ')';
        std::lock_guard<std::mutex> hold(lock_);
        calls.push_back(line.str());
    }
    std::vector<std::string> takeCalls() {
        std::lock_guard<std::mutex> hold(lock_);
        return std::move(calls);
    }

    vuruvi::DoviReturn_t DoviXfaceAddCallback(vuruvi::DoviCallbackObj* callback, const char*) override {
        callbacks.push_back(callback);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviXfaceRemoveCallback(vuruvi::DoviCallbackObj*) override { return vuruvi::DOVI_STATUS_OK; }
    vuruvi::DoviReturn_t DoviXfaceGetFeatures(vuruvi::DoviTargetFeatures_t* f) override {
        note("DoviXfaceGetFeatures");
        vuruvi::setDoviText(f->targetName, "T");
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviXfaceGetError(uint32_t max, uint32_t* actual, char* message) override {
        note("DoviXfaceGetError", max);
        std::strncpy(message, "boom", max);
        *actual = 1000;
        return vuruvi::DOVI_STATUS_GeneralError;
    }
    vuruvi::DoviReturn_t DoviXfaceBypass(uint32_t length, const char* command, uint32_t max, char* response) override {
        note("DoviXfaceBypass", length, command, max);
        std::strncpy(response, "ok", max);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviBptSet(const vuruvi::DoviBptRequest_t* r, uint32_t* id) override {
        note("DoviBptSet", r->address.location.addr, r->enabled, r->conditions, int(r->useFormalCondition), r->type);
        *id = 5;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviExecSingleStep(uint32_t count, bool cycle, bool over) override {
        note("DoviExecSingleStep", count, cycle, over);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviExecGetMode(uint32_t* mode) override {
        note("DoviExecGetMode");
        *mode = vuruvi::DOVI_EXECMODE_Bpt;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviExecGetModes(uint32_t start, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviExecMode_t* modes) override {
        note("DoviExecGetModes", start, desired);
        // Reports more than it was asked for: the server sends no more than it allocated.
        if (desired)
            modes[0] = {1, "Run"};
        *actual = desired + 5;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviMemRead(vuruvi::DoviAddrComplete_t s, uint32_t units, uint32_t size, void* data,
                                     uint32_t* read, bool side) override {
        note("DoviMemRead", s.overlay, s.location.spaceId, s.location.addr, units, size, side);
        const uint32_t n = units ? units - 1 : 0;
        for (uint64_t i = 0; i < uint64_t{n} * size && i < 64; ++i)
            static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(0xA0 + i);
        *read = n;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviMemWrite(vuruvi::DoviAddrComplete_t s, uint32_t units, uint32_t size, const void* data,
                                      uint32_t* written, bool side) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        const uint64_t length = uint64_t{units} * size;
        note("DoviMemWrite", s.location.addr, units, size, length ? int(bytes[0]) : -1,
             length ? int(bytes[length - 1]) : -1, side);
        *written = units;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviRegGetGroups(uint32_t start, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviRegGroup_t* groups) override {
        note("DoviRegGetGroups", start, desired);
        *actual = 0;
        if (desired) {
            groups[0].groupID = 9;
            vuruvi::setDoviText(groups[0].name, "Core");
            *actual = 1;
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviRegRead(uint32_t count, vuruvi::DoviReg_t* regs, uint32_t* read, bool side) override {
        note("DoviRegRead", count, count ? regs[0].regNumber : 0, side);
        if (count)
            regs[0].bytes[0] = 0x42;
        *read = count + 3;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviGetCacheInfo(uint32_t space, vuruvi::DoviCacheInfo_t* info) override {
        note("DoviGetCacheInfo", space);
        if (space == 9)
            return vuruvi::DOVI_STATUS_ArgNotSupported;
        *info = {4, 20, 2, true};
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviCacheRead(vuruvi::DoviAddrComplete_t a, uint32_t lines, uint8_t* data, uint8_t* tags,
                                       bool* dirty, bool* valid, uint32_t* read, bool side) override {
        note("DoviCacheRead", a.overlay, a.location.spaceId, a.location.addr, lines, side);
        for (uint64_t i = 0; i < uint64_t{lines} * 4; ++i)
            data[i] = static_cast<uint8_t>(i);
        tags[0] = 7;
        dirty[0] = true;
        valid[0] = true;
        *read = lines;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviGetParameterValues(uint32_t count, uint32_t* read, vuruvi::DoviParameterValue_t* values) override {
        *read = 0;
        note("DoviGetParameterValues", count, count ? values[0].parameterID : 0, count ? values[0].dataType : 0);
        if (count) {
            values[0].intValue = 11;
            *read = 1;
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                           vuruvi::DoviFactoryErrorMessage_t*) override {
        note("DoviSetParameters", count, count ? values[0].parameterID : 0, count ? values[0].intValue : 0);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviGetTargetInfo(vuruvi::DoviTargetInfo_t* info) override {
        note("DoviGetTargetInfo");
        *info = vuruvi::DoviTargetInfo_t(4, "T", "t", "1", "D", "C", 0, true, 0, "S", 1, "", true);
        return vuruvi::DOVI_STATUS_OK;
    }
    uint64_t DoviGetPC() override {
        note("DoviGetPC");
        return 0x1122334455ull;
    }
    vuruvi::DoviAddrComplete_t DoviVirtualToPhysical(vuruvi::DoviAddrComplete_t a) override {
        note("DoviVirtualToPhysical", a.location.addr);
        a.location.addr += 0x1000;
        return a;
    }
    vuruvi::DoviReturn_t DoviExecLoadApplication(const char* file, bool data, bool verbose, const char* params) override {
        note("DoviExecLoadApplication", file, data, verbose, params);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviExecGetLoadedApplications(uint32_t start, uint32_t desired, uint32_t* actual, char* files,
                                                       uint32_t fileLength, char* params, uint32_t parametersLength) override {
        note("DoviExecGetLoadedApplications", start, desired, fileLength);
        *actual = 0;
        if (desired < 2 || fileLength < 6 || parametersLength < 3)
            return vuruvi::DOVI_STATUS_OK;
        std::strcpy(files, "a.elf");
        std::strcpy(files + fileLength, "b.elf");
        std::strcpy(params, "-v");
        *actual = 2;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviDisassembler* DoviGetDisassembler() override { return withDisassembler ? &disassembler : nullptr; }

private:
    std::mutex lock_;
};

// The host side of one recording target.
class RecordingWrapper : public vuruvi::DoviWrapperHostInterface {
public:
    void attachServer(vuruvi::DoviServer* s) override { server = s; }
    vuruvi::Dovi* getDovi() override { return &target; }
    vuruvi::DoviReturn_t addRef(uint16_t& count) override {
        count += 1;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t release(uint16_t& count) override {
        count -= 1;
        return vuruvi::DOVI_STATUS_OK;
    }
    void released() override { target.note("released"); }
    void setPeerVersion(uint32_t version) override { versions.push_back(version); }
    vuruvi::DoviReturn_t setApplication(const char* application) override {
        target.note("setApplication", application);
        return vuruvi::DOVI_STATUS_OK;
    }
    void consoleOutput(const char*) override {}
    void readConsoleInput(uint32_t, uint32_t maximum, uint32_t* count, char* buffer) override {
        target.note("readConsoleInput", maximum);
        std::strncpy(buffer, "console\n", maximum);
        *count = 8;
    }

    RecordingTarget target;
    vuruvi::DoviServer* server = nullptr;
    std::vector<uint32_t> versions;
};

} // namespace testing_dovi
