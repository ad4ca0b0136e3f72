#pragma once
// Loggers of what the debugger hands through the proxy: its callback objects and the target's
// disassemblers (both sides: the calls on the disassembler and its deliveries to the debugger's
// callback). They write into the proxy's log, under its lock, with its switches and window.

#include "debug/logger/DoviLogger.h"

namespace Dovi2Logger {

// Writes one call of a sub-logger: opened and numbered under the proxy's lock, forwarded outside
// it, then its items. With onlyWhenLogged a switched-off call writes nothing and takes no number.
class SubCall {
public:
    SubCall(DoviLogger& proxy, const char* element, bool enabled, bool onlyWhenLogged, uint64_t disassemblerAddress);
    // Writes the items (when logged) and ends the element.
    void finish(const std::function<void(Dovi2LoggerXmlGenRun&)>& items);

private:
    DoviLogger& proxy_;
    std::shared_ptr<Dovi2LoggerXmlGenRun> generator_;
    std::string element_;
    bool logged_;
    bool written_;
    uint32_t number_ = 0;
};

class DoviCallbackLogger : public vuruvi::DoviCallbackObj {
public:
    DoviCallbackLogger(DoviLogger& proxy, vuruvi::DoviCallbackObj* wrapped) : proxy_(proxy), wrapped_(wrapped) {}
    vuruvi::DoviCallbackObj* wrapped() const { return wrapped_; }

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actualRev) override;
    uint32_t appliOpen(const char* fileName, const char* mode) override;
    void appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) override;
    void appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) override;
    uint32_t appliClose(uint32_t streamId) override;
    void doString(const char* text) override;
    void modeChange(uint32_t newMode, uint32_t breakpointId) override;
    void reset(uint32_t resetLevel) override;
    void cycleTick() override;
    void killInterface() override;
    uint32_t bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength, char* response) override;
    uint32_t lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength, char* response) override;
    void refresh(uint32_t reason) override;

private:
    DoviLogger& proxy_;
    vuruvi::DoviCallbackObj* wrapped_;
};

class DoviDisassemblerLogger : public vuruvi::DoviDisassembler, private vuruvi::DoviDisassemblerCB {
public:
    DoviDisassemblerLogger(DoviLogger& proxy, vuruvi::DoviDisassembler* wrapped) : proxy_(proxy), wrapped_(wrapped) {}

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actualRev) override;
    uint32_t GetType() override;
    uint32_t GetModeCount() override;
    void GetModeNames(vuruvi::DoviDisassemblerCB* callback) override;
    uint32_t GetCurrentMode() override;
    uint32_t GetSourceReferenceForAddress(vuruvi::DoviDisassemblerCB* callback, const vuruvi::DoviAddr_t& address) override;
    uint32_t GetAddressForSourceReference(const char* sourceFile, uint32_t sourceLine, vuruvi::DoviAddr_t* address) override;
    uint32_t GetDisassembly(vuruvi::DoviDisassemblerCB* callback, const vuruvi::DoviAddr_t& address,
                            vuruvi::DoviAddr_t* nextAddr, uint32_t mode, uint32_t desiredCount) override;
    uint32_t GetInstructionType(const vuruvi::DoviAddr_t& address, uint32_t* instructionType) override;

private:
    void ReceiveModeName(uint32_t mode, const char* modeName) override;
    void ReceiveSourceReference(const vuruvi::DoviAddr_t& addr, const char* sourceFile, uint32_t sourceLine) override;
    void ReceiveDisassembly(const vuruvi::DoviAddr_t& addr, const char* opcodes, const char* disassembly) override;
    uint64_t identity() const { return reinterpret_cast<uint64_t>(wrapped_); }

    DoviLogger& proxy_;
    vuruvi::DoviDisassembler* wrapped_;
    vuruvi::DoviDisassemblerCB* callerCallback_ = nullptr;
};

} // namespace Dovi2Logger
