#pragma once
// The call-log writer: one XML file per logged target. Between steps the file is always a complete
// document (keep-closed mode), so it can be read while the simulation runs and survives an abrupt
// end of the process. The generator has no lock: its owner's lock serialises every step.

#include "vuruvi/Dovi.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <map>
#include <string>

namespace Dovi2Logger {

// One enumeration's names by value and the text written for a value without a name. A flag set
// uses the same row: its names by bit, and the prefix of its text in place of the message.
struct EnumTable {
    const char* const* names;
    uint32_t count;
    const char* invalidMessage;
    bool decimal;      // the invalid value in decimal instead of hexadecimal
    bool newline;      // the invalid text ends with a line feed
    uint32_t width = 1;              // digits of an invalid value in hexadecimal, zero-padded
    uint32_t extraValue = 0;         // one value past the run of names that has a name of its own
    const char* extraName = nullptr;
};

// A name that may stand as an element name: letters, '_', '-', '.', digits past the first byte.
std::string cleanName(const std::string& name);
// Text content: the five XML entities, other non-printable bytes as \xNN.
std::string escape(const std::string& text);
// "S.UUUUUU s" from a count of 100-nanosecond units.
std::string formatElapsed(uint64_t units);

class DoviLoggerXmlGenBase {
public:
    explicit DoviLoggerXmlGenBase(std::string logName, std::string versionText);
    virtual ~DoviLoggerXmlGenBase();
    DoviLoggerXmlGenBase(const DoviLoggerXmlGenBase&) = delete;
    DoviLoggerXmlGenBase& operator=(const DoviLoggerXmlGenBase&) = delete;

    virtual void setKeepClosed(bool on) { keepClosed_ = on; }
    virtual void openLog();
    virtual void closeLog();
    virtual void writeClosingTag(bool root, std::string name);
    virtual void startCall(std::string name);
    virtual std::string resumeCall(uint32_t callNumber, std::string name);
    virtual void writeElapsedTime(std::string name, bool asElement);
    virtual void writeTag(std::string name, bool opening, bool newline);
    virtual void writeCallTag(std::string name);
    virtual void writeEndTag(std::string name);
    virtual void writeIndent(bool full);
    virtual void writeNull(std::string name);
    virtual void writePointer(std::string name, uint64_t value);
    virtual void nextCallNumber() { ++callNumber_; }
    virtual uint32_t getCallNumber() { return callNumber_; }

    void writeComment(const std::string& text);
    const std::string& fileName() const { return fileName_; }
    // The root element's name as written: the cleaned file name without ".xml".
    std::string rootName() const;

protected:
    void put(const std::string& text);
    void put(const char* text);
    // Drops the closing text so that the next bytes replace it.
    void returnToClosing();
    void flush();
    void writeValue(const std::string& name, const std::string& text);

    std::string logName_;
    std::string versionText_;
    std::string closingText_;
    std::string fileName_;
    std::string rootName_;
    std::string rootEnd_;
    // Each step's text gathers here and goes to the file in one write at its end.
    std::string pending_;
    int file_ = -1;
    bool keepClosed_ = true;
    off_t writePosition_ = 0;
    off_t closingPosition_ = 0;
    off_t fileEnd_ = 0;
    bool closingWritten_ = false;
    uint32_t callNumber_ = 0;
    uint32_t depth_ = 0;
    std::string currentCall_;
    bool callOpen_ = false;
    // The number of the call whose element is open in the file, 0 when none is.
    uint32_t openElement_ = 0;
    std::chrono::steady_clock::time_point startTime_;
};

class DoviLoggerXmlGenRunBase : public DoviLoggerXmlGenBase {
public:
    using DoviLoggerXmlGenBase::DoviLoggerXmlGenBase;

    void writeCallTag(std::string name) override { writeCallTagAt(std::move(name), 0); }
    virtual void writeCallTagAt(std::string name, uint64_t disassemblerAddress);
    virtual uint32_t beginCall(std::string name);
};

class Dovi2LoggerXmlGenRun : public DoviLoggerXmlGenRunBase {
public:
    explicit Dovi2LoggerXmlGenRun(std::string logName);

    void setNameMaps(const std::map<uint32_t, std::string>* memSpaceNames,
                     const std::map<uint32_t, std::string>* registerNames) {
        memSpaceNames_ = memSpaceNames;
        registerNames_ = registerNames;
    }

    void writeUInt(std::string name, uint64_t value);
    void writeInt(std::string name, int64_t value);
    void writeHex(std::string name, uint64_t value, uint32_t width);
    void writeBool(std::string name, bool value);
    void writeText(std::string name, const std::string& text);
    void writeCString(std::string name, const char* text);
    // A fixed text field: up to its terminating zero, never past its capacity.
    void writeTextField(std::string name, const char* field, size_t capacity);
    void writeUIntPtr(std::string name, const uint32_t* value);
    void writeU64Ptr(std::string name, const uint64_t* value);
    void writeBoolPtr(std::string name, const bool* value);
    void writeBoolArray(std::string name, const bool* values, uint32_t count);
    // One element per character, named like the list.
    void writeCharArray(std::string name, const char* chars, uint32_t count);
    void writeOverlayIdList(std::string name, const uint32_t* values, uint32_t count);
    void writeU32Array(std::string name, const uint32_t* values, uint32_t count, bool hex);
    void writeU64Array(std::string name, const uint64_t* values, uint32_t count, bool hex);
    void writeByteArray(std::string name, const uint8_t* values, uint32_t count, bool hex);
    void writeRegBytes(std::string name, const uint8_t bytes[16]);
    void writeAddr(std::string name, const vuruvi::DoviAddr_t& addr);
    void writeAddrComplete(std::string name, const vuruvi::DoviAddrComplete_t& addr);
    void writeAddrPtr(std::string name, const vuruvi::DoviAddr_t* addr);
    void writeEnum(std::string name, const EnumTable& table, uint32_t value);
    void writeReturnCode(std::string name, uint32_t value);
    void writeFlags(std::string name, const EnumTable& flags, uint32_t value);

    static const EnumTable& returnCodes();
    static const EnumTable& factoryErrorNames();
    std::string memSpaceName(uint32_t id) const;
    std::string registerName(uint32_t id) const;

private:
    const std::map<uint32_t, std::string>* memSpaceNames_ = nullptr;
    const std::map<uint32_t, std::string>* registerNames_ = nullptr;
};

// The calling thread's kernel id, as the log's threadId attribute names it.
uint64_t kernelThreadId();

} // namespace Dovi2Logger
