#pragma once
// The logging proxy of a target's Dovi interface: forwards every call unchanged and writes it,
// with its arguments and results, into the target's XML call log. One recursive lock per proxy
// guards the log and is never held while the target runs. Callback objects and disassemblers
// handed through the proxy are wrapped in loggers that write into the same file.

#include "debug/logger/DoviLoggerItems.h"
#include "vuruvi/Dovi.h"

#include <atomic>
#include <functional>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Dovi2Logger {

class DoviCallbackLogger;
class DoviDisassemblerLogger;

class DoviLoggerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One logged operation: the element its calls are written as, its switch, and its items in
// argument order.
struct OperationRow {
    std::string element;
    uint32_t id;
    std::vector<ItemSpec> items;
};

// The three id tables, in id order.
extern const char* const kCallIds[52];
extern const char* const kDisassemblerCallIds[12];
extern const char* const kCallbackCallIds[13];

// What a parameter file asks for: call names whose items are left out, and the call window.
struct LoggerParameters {
    std::vector<uint32_t> callsOff, disassemblerCallsOff, callbackCallsOff;
    uint32_t fromCallNo = 0;
    uint32_t toCallNo = 0;
    // The lines naming no call, as they are reported.
    std::vector<std::string> invalidLines;
};
LoggerParameters parseLoggerParameters(std::istream& in);

// Plain forwarding of every operation; the proxy hides the few it substitutes.
class DoviLoggerForwarders {
protected:
    explicit DoviLoggerForwarders(vuruvi::Dovi* wrapped) : wrapped_(wrapped) {}
#define DOVI_LOGGER_FORWARD(R, name, params, args, unsupported) \
    R forward_##name params { return wrapped_->name args; }
    VURUVI_DOVI_OPERATIONS(DOVI_LOGGER_FORWARD)
#undef DOVI_LOGGER_FORWARD
    vuruvi::Dovi* wrapped_;
};

class DoviLogger : public vuruvi::Dovi, private DoviLoggerForwarders {
public:
    DoviLogger(vuruvi::Dovi* wrapped, std::string logName, std::string parameterFileName);
    ~DoviLogger() override;

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
#define DOVI_LOGGER_DECLARE(R, name, params, args, unsupported) R name params override;
    VURUVI_DOVI_OPERATIONS(DOVI_LOGGER_DECLARE)
#undef DOVI_LOGGER_DECLARE

    // For the sub-loggers.
    std::recursive_mutex& lock() { return lock_; }
    std::shared_ptr<Dovi2LoggerXmlGenRun> generator() { return generator_; }
    bool callbackCallEnabled(uint32_t id) const { return id < 13 && callbackCallEnabled_[id]; }
    bool disassemblerCallEnabled(uint32_t id) const { return id < 12 && disassemblerCallEnabled_[id]; }
    bool callEnabled(uint32_t id) const { return id < 52 && callEnabled_[id]; }
    bool isInCallWindow() const;
    uint32_t fromCallNo() const { return fromCallNo_; }
    uint32_t toCallNo() const { return toCallNo_; }
    vuruvi::Dovi* wrapped() const { return wrapped_; }
    const std::string& fileName() const { return generator_->fileName(); }

    static OperationRow makeRow(const char* operation, const char* params, const char* args);

    // Shared use: every user of sharedProxy holds one reference.
    void addRef() { ++references_; }
    // True when that was the last reference.
    bool dropReference() { return --references_ == 0; }

private:
    template <typename R, typename Forward>
    R logCall(const OperationRow& row, Forward&& forward, const ArgView* views, size_t count, bool onlyWhenLogged = false);
    void writeResult(uint32_t id, vuruvi::DoviReturn_t result);
    void writeResult(uint32_t id, uint64_t result);
    void writeResult(uint32_t id, vuruvi::DoviDisassembler* result);
    void writeResult(uint32_t id, vuruvi::CAInterface* result);
    void writeResult(uint32_t id, const vuruvi::DoviAddrComplete_t& result);
    void readParameterFile(const std::string& fileName);

    vuruvi::DoviReturn_t forward_DoviXfaceAddCallback(vuruvi::DoviCallbackObj* callback, const char* enable);
    vuruvi::DoviReturn_t forward_DoviXfaceRemoveCallback(vuruvi::DoviCallbackObj* callback);
    vuruvi::DoviDisassembler* forward_DoviGetDisassembler();
    vuruvi::DoviReturn_t forward_DoviGetCacheInfo(uint32_t spaceId, vuruvi::DoviCacheInfo_t* info);
    vuruvi::DoviReturn_t forward_DoviRegGetMap(uint32_t groupId, uint32_t startIndex, uint32_t desiredNumber,
                                               uint32_t* actualNumber, vuruvi::DoviRegInfo_t* registers);
    vuruvi::DoviReturn_t forward_DoviMemGetSpaces(uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber,
                                                  vuruvi::DoviMemSpaceInfo_t* spaces);

    std::recursive_mutex lock_;
    bool callbackCallEnabled_[13];
    bool disassemblerCallEnabled_[12];
    bool callEnabled_[52];
    std::list<std::unique_ptr<DoviCallbackLogger>> callbackLoggers_;
    // Taken out by DoviXfaceRemoveCallback; a target may still hold them until the proxy dies.
    std::list<std::unique_ptr<DoviCallbackLogger>> removedCallbackLoggers_;
    uint32_t currentCallNo_ = 0;
    std::shared_ptr<Dovi2LoggerXmlGenRun> generator_;
    uint32_t fromCallNo_ = 0;
    uint32_t toCallNo_ = 0;
    std::map<uint32_t, vuruvi::DoviCacheInfo_t> cacheInfos_;
    std::map<uint32_t, std::string> registerNames_;
    std::map<uint32_t, std::string> memSpaceNames_;
    std::map<vuruvi::DoviDisassembler*, std::unique_ptr<DoviDisassemblerLogger>> disassemblerLoggers_;
    std::atomic<int> references_{0};
};

// The one proxy of a target, shared by the engine and the remote-connection plug-in: the first
// request creates it (the log file "<logName>-<pid>.xml"), every request takes a reference, and
// the proxy goes with the last release. Null when the target is null.
DoviLogger* sharedProxy(vuruvi::Dovi* target, const std::string& logName);
void releaseSharedProxy(DoviLogger* proxy);

} // namespace Dovi2Logger
