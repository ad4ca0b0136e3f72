#include "debug/logger/DoviSubLoggers.h"

#include <cstring>

namespace Dovi2Logger {

namespace {

template <size_t N> uint32_t idOf(const char* const (&table)[N], const char* name) {
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(name, table[i]) == 0)
            return static_cast<uint32_t>(i);
    return N;
}

uint32_t callbackId(const char* key) { return idOf(kCallbackCallIds, key); }
uint32_t disassemblerId(const char* key) { return idOf(kDisassemblerCallIds, key); }

} // namespace

SubCall::SubCall(DoviLogger& proxy, const char* element, bool enabled, bool onlyWhenLogged,
                 uint64_t disassemblerAddress)
    : proxy_(proxy), generator_(proxy.generator()), element_(element) {
    std::lock_guard<std::recursive_mutex> guard(proxy_.lock());
    logged_ = enabled && proxy_.isInCallWindow();
    written_ = logged_ || !onlyWhenLogged;
    if (!written_)
        return;
    generator_->startCall(element_);
    generator_->nextCallNumber();
    generator_->writeCallTagAt(element_, disassemblerAddress);
    number_ = generator_->getCallNumber();
    generator_->writeClosingTag(false, element_);
}

void SubCall::finish(const std::function<void(Dovi2LoggerXmlGenRun&)>& items) {
    if (!written_)
        return;
    std::lock_guard<std::recursive_mutex> guard(proxy_.lock());
    const std::string name = generator_->resumeCall(number_, element_);
    if (logged_ && items)
        items(*generator_);
    generator_->writeTag(name, false, true);
    generator_->writeClosingTag(true, "");
}

namespace {

// "viewOf(a), viewOf(b)" names its arguments a and b; each becomes an item labelled with its
// name and direction, a text after a "...Length" argument read only within that length.
struct NamedItems {
    NamedItems(const char* text, const ArgView* views);
    NamedItems(const NamedItems&) = delete;  // the items point into the labels
    std::vector<std::string> labels;
    std::vector<ItemSpec> items;
};

NamedItems::NamedItems(const char* text, const ArgView* views) {
    NamedItems& named = *this;
    for (const char* p = text; (p = std::strstr(p, "viewOf(")) != nullptr;) {
        p += 7;
        const char* end = std::strchr(p, ')');
        named.labels.emplace_back(p, end);
        p = end;
    }
    for (size_t i = 0; i < named.labels.size(); ++i) {
        const bool afterLength = i > 0 && named.labels[i - 1].size() > 6 &&
                                 named.labels[i - 1].find("Length") == named.labels[i - 1].size() - 6;
        ItemSpec item{nullptr};
        if (views[i].kind == ArgKind::Text && afterLength) {
            item.writer = ItemWriter::Text;
            item.count = static_cast<int>(i) - 1;
        }
        named.items.push_back(item);
    }
    for (size_t i = 0; i < named.labels.size(); ++i) {
        named.labels[i] += views[i].out ? "[out]" : "[in]";
        named.items[i].label = named.labels[i].c_str();
    }
}

void writeViews(Dovi2LoggerXmlGenRun& gen, const NamedItems& named, const ArgView* views, size_t count) {
    writeItems(gen, named.items, views + 1, count - 1);
}

// "buffer[out]": up to its first NUL, never past its `count` characters.
void writeBuffer(Dovi2LoggerXmlGenRun& gen, const char* buffer, uint32_t count) {
    if (buffer)
        gen.writeText("buffer[out]", std::string(buffer, strnlen(buffer, count)));
    else
        gen.writeNull("buffer[out]");
}

// "response[out]": what the debugger wrote, never past the buffer; null without a buffer.
void writeResponse(Dovi2LoggerXmlGenRun& gen, const char* response, uint32_t maxResponseLength) {
    if (response)
        gen.writeText("response[out]", std::string(response, strnlen(response, maxResponseLength)));
    else
        gen.writeNull("response[out]");
}

} // namespace

// Opens the call, runs `body` (which forwards), then writes the arguments and, with a result, "return".
#define DOVI_SUB_CALL(element, enabled, onlyWhenLogged, address, ...)                                  \
    SubCall call(proxy_, element, enabled, onlyWhenLogged, address);                                   \
    const ArgView views[] = {ArgView(), ##__VA_ARGS__};                                                 \
    static const NamedItems names(#__VA_ARGS__, views + 1);                                           \
    const size_t viewCount = sizeof views / sizeof views[0];

vuruvi::CAInterface* DoviCallbackLogger::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                         vuruvi::if_rev_t* actualRev) {
    // The interface handed out is not written.
    DOVI_SUB_CALL("Dovi.CAInterface.ObtainInterface", proxy_.callbackCallEnabled(callbackId("DOVICALLBACK_ObtainInterface")),
                  false, 0, viewOf(ifName), viewOf(minRev), viewOf(actualRev))
    vuruvi::CAInterface* result = wrapped_->ObtainInterface(ifName, minRev, actualRev);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) { writeViews(gen, names, views, viewCount); });
    return result;
}

#define DOVI_CALLBACK(element, key, ...) \
    DOVI_SUB_CALL("DoviCallbackObj." element, proxy_.callbackCallEnabled(callbackId(key)), false, 0, ##__VA_ARGS__)

uint32_t DoviCallbackLogger::appliOpen(const char* fileName, const char* mode) {
    DOVI_CALLBACK("appliOpen", "AppliOpen")
    const uint32_t result = wrapped_->appliOpen(fileName, mode);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeCString("sFileName[in]", fileName);
        gen.writeCString("mode[in]", mode);
        gen.writeUInt("return", result);
    });
    return result;
}

void DoviCallbackLogger::appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) {
    DOVI_CALLBACK("appliInput", "AppliInput", viewOf(streamId), viewOf(count), viewOf(actualCount))
    wrapped_->appliInput(streamId, count, actualCount, buffer);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        writeBuffer(gen, buffer, count);
    });
}

void DoviCallbackLogger::appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) {
    DOVI_CALLBACK("appliOutput", "AppliOutput", viewOf(streamId), viewOf(count), viewOf(actualCount))
    wrapped_->appliOutput(streamId, count, actualCount, buffer);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        writeBuffer(gen, buffer, count);
    });
}

uint32_t DoviCallbackLogger::appliClose(uint32_t streamId) {
    DOVI_CALLBACK("appliClose", "AppliClose")
    const uint32_t result = wrapped_->appliClose(streamId);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeUInt("streamID[in]", streamId);
        gen.writeUInt("return", result);
    });
    return result;
}

void DoviCallbackLogger::doString(const char* text) {
    DOVI_CALLBACK("doString", "DoString")
    wrapped_->doString(text);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeCString("stringArg[in]", text);
    });
}

void DoviCallbackLogger::modeChange(uint32_t newMode, uint32_t breakpointId) {
    DOVI_CALLBACK("modeChange", "ModeChange")
    wrapped_->modeChange(newMode, breakpointId);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        (void)names;
        (void)viewCount;
        gen.writeEnum("newMode[in]", Enums::execModes, newMode);
        gen.writeUInt("bptNumber[in]", breakpointId);
    });
}

void DoviCallbackLogger::reset(uint32_t resetLevel) {
    DOVI_CALLBACK("reset", "Reset", viewOf(resetLevel))
    wrapped_->reset(resetLevel);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) { writeViews(gen, names, views, viewCount); });
}

void DoviCallbackLogger::cycleTick() {
    SubCall call(proxy_, "DoviCallbackObj.cycleTick", true, false, 0);
    wrapped_->cycleTick();
    call.finish(nullptr);
}

void DoviCallbackLogger::killInterface() {
    SubCall call(proxy_, "DoviCallbackObj.killInterface", true, false, 0);
    wrapped_->killInterface();
    call.finish(nullptr);
}

uint32_t DoviCallbackLogger::bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength,
                                    char* response) {
    DOVI_CALLBACK("bypass", "Bypass", viewOf(commandLength), viewOf(command), viewOf(maxResponseLength))
    const uint32_t result = wrapped_->bypass(commandLength, command, maxResponseLength, response);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        writeResponse(gen, response, maxResponseLength);
        gen.writeUInt("return", result);
    });
    return result;
}

uint32_t DoviCallbackLogger::lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength,
                                          char* response) {
    DOVI_CALLBACK("lookupSymbol", "LookupSymbol", viewOf(symbolLength), viewOf(symbol), viewOf(maxResponseLength))
    const uint32_t result = wrapped_->lookupSymbol(symbolLength, symbol, maxResponseLength, response);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        writeResponse(gen, response, maxResponseLength);
        gen.writeUInt("return", result);
    });
    return result;
}

void DoviCallbackLogger::refresh(uint32_t reason) {
    DOVI_CALLBACK("refresh", "Refresh")
    wrapped_->refresh(reason);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeUInt("refreshReason[in]", reason);
    });
}

#define DOVI_DISASSEMBLER(element, key, onlyWhenLogged, ...)                                                  \
    DOVI_SUB_CALL(element, proxy_.disassemblerCallEnabled(disassemblerId(key)), onlyWhenLogged, identity(), \
                  ##__VA_ARGS__)

vuruvi::CAInterface* DoviDisassemblerLogger::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                             vuruvi::if_rev_t* actualRev) {
    // Labels without direction, and the interface handed out is not written.
    DOVI_DISASSEMBLER("Dovi.CAInterface.ObtainInterface", "DOVIDISASSEMBLER_ObtainInterface", false)
    vuruvi::CAInterface* result = wrapped_->ObtainInterface(ifName, minRev, actualRev);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeCString("ifName", ifName);
        gen.writeUInt("minRev", minRev);
        gen.writeUIntPtr("actualRev", actualRev);
    });
    return result;
}

uint32_t DoviDisassemblerLogger::GetType() {
    DOVI_DISASSEMBLER("DoviDisassembler.GetType", "GetType", false)
    const uint32_t result = wrapped_->GetType();
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeEnum("return", Enums::disassemblerTypes, result);
    });
    return result;
}

uint32_t DoviDisassemblerLogger::GetModeCount() {
    DOVI_DISASSEMBLER("DoviDisassembler.GetModeCount", "GetModeCount", false)
    const uint32_t result = wrapped_->GetModeCount();
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeUInt("return", result);
    });
    return result;
}

void DoviDisassemblerLogger::GetModeNames(vuruvi::DoviDisassemblerCB* callback) {
    DOVI_DISASSEMBLER("DoviDisassembler.GetModeNames", "GetModeNames", false)
    callerCallback_ = callback;
    wrapped_->GetModeNames(this);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writePointer("callback[out]", reinterpret_cast<uint64_t>(callback));
    });
}

uint32_t DoviDisassemblerLogger::GetCurrentMode() {
    DOVI_DISASSEMBLER("DoviDisassembler.GetCurrentMode", "GetCurrentMode", false)
    const uint32_t result = wrapped_->GetCurrentMode();
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeUInt("return", result);
    });
    return result;
}

uint32_t DoviDisassemblerLogger::GetSourceReferenceForAddress(vuruvi::DoviDisassemblerCB* callback,
                                                              const vuruvi::DoviAddr_t& address) {
    DOVI_DISASSEMBLER("DoviDisassembler.GetSourceReferenceForAddress", "GetSourceReferenceForAddress", false)
    callerCallback_ = callback;
    const uint32_t result = wrapped_->GetSourceReferenceForAddress(this, address);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writePointer("callback[in]", reinterpret_cast<uint64_t>(callback));
        gen.writeAddr("address[out]", address);
        gen.writeEnum("return", Enums::disassemblerStatuses, result);
    });
    return result;
}

uint32_t DoviDisassemblerLogger::GetAddressForSourceReference(const char* sourceFile, uint32_t sourceLine,
                                                              vuruvi::DoviAddr_t* address) {
    DOVI_DISASSEMBLER("DoviDisassembler.GetAddressForSourceReference", "GetAddressForSourceReference", false,
                      viewOf(sourceFile), viewOf(sourceLine))
    const uint32_t result = wrapped_->GetAddressForSourceReference(sourceFile, sourceLine, address);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeAddrPtr("address[out]", address);
        gen.writeEnum("return", Enums::disassemblerStatuses, result);
    });
    return result;
}

uint32_t DoviDisassemblerLogger::GetDisassembly(vuruvi::DoviDisassemblerCB* callback, const vuruvi::DoviAddr_t& address,
                                                vuruvi::DoviAddr_t* nextAddr, uint32_t mode, uint32_t desiredCount) {
    callerCallback_ = callback;
    DOVI_DISASSEMBLER("DoviDisassembler.GetDisassembly", "GetDisassembly", true)
    const uint32_t result = wrapped_->GetDisassembly(this, address, nextAddr, mode, desiredCount);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writePointer("callback[in]", reinterpret_cast<uint64_t>(callback));
        gen.writeAddr("address[in]", address);
        gen.writeAddrPtr("nextAddr[out]", nextAddr);
        gen.writeUInt("mode[in]", mode);
        gen.writeUInt("desiredCount[in]", desiredCount);
        gen.writeEnum("return", Enums::disassemblerStatuses, result);
    });
    return result;
}

uint32_t DoviDisassemblerLogger::GetInstructionType(const vuruvi::DoviAddr_t& address, uint32_t* instructionType) {
    DOVI_DISASSEMBLER("DoviDisassembler.GetInstructionType", "GetInstructionType", false, viewOf(address))
    const uint32_t result = wrapped_->GetInstructionType(address, instructionType);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        if (instructionType)
            gen.writeEnum("insn_type[out]", Enums::instructionTypes, *instructionType);
        else
            gen.writeNull("insn_type[out]");
        gen.writeEnum("return", Enums::disassemblerStatuses, result);
    });
    return result;
}

// Deliveries with no caller callback stored are logged and go nowhere.
void DoviDisassemblerLogger::ReceiveModeName(uint32_t mode, const char* modeName) {
    DOVI_DISASSEMBLER("DoviDisassemblerCB.ReceiveModeName", "RecuieveModeName", false, viewOf(mode))
    if (callerCallback_)
        callerCallback_->ReceiveModeName(mode, modeName);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeCString("modename[out]", modeName);
    });
}

void DoviDisassemblerLogger::ReceiveSourceReference(const vuruvi::DoviAddr_t& addr, const char* sourceFile,
                                                    uint32_t sourceLine) {
    DOVI_DISASSEMBLER("DoviDisassemblerCB.ReceiveSourceReference", "RecieveSourceReference", false, viewOf(addr))
    if (callerCallback_)
        callerCallback_->ReceiveSourceReference(addr, sourceFile, sourceLine);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeCString("sourceFile[out]", sourceFile);
        gen.writeUInt("sourceLine[in]", sourceLine);
    });
}

void DoviDisassemblerLogger::ReceiveDisassembly(const vuruvi::DoviAddr_t& addr, const char* opcodes,
                                                const char* disassembly) {
    DOVI_DISASSEMBLER("DoviDisassemblerCB.ReceiveDisassembly", "RecieveDisassembly", true, viewOf(addr))
    if (callerCallback_)
        callerCallback_->ReceiveDisassembly(addr, opcodes, disassembly);
    call.finish([&](Dovi2LoggerXmlGenRun& gen) {
        writeViews(gen, names, views, viewCount);
        gen.writeCString("opcodes[out]", opcodes);
        gen.writeCString("disassembly[out]", disassembly);
    });
}

} // namespace Dovi2Logger
