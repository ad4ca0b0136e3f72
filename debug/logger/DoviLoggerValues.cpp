// The value serialisers of the call log: one-line value elements and the address record.
#include "debug/logger/DoviLoggerRecords.h"

#include <cstring>

namespace Dovi2Logger {

namespace {

std::string hexDigits(uint64_t value, uint32_t width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llx", static_cast<int>(width), static_cast<unsigned long long>(value));
    return text;
}

std::string lookup(const std::map<uint32_t, std::string>* names, uint32_t id) {
    if (!names)
        return {};
    const auto found = names->find(id);
    return found == names->end() ? std::string() : found->second;
}

} // namespace

Dovi2LoggerXmlGenRun::Dovi2LoggerXmlGenRun(std::string logName)
    : DoviLoggerXmlGenRunBase(std::move(logName), "Dovi 2.0") {}

std::string Dovi2LoggerXmlGenRun::memSpaceName(uint32_t id) const {
    const std::string name = lookup(memSpaceNames_, id);
    return name.empty() ? "unknown memSpaceInfo" : name;
}

std::string Dovi2LoggerXmlGenRun::registerName(uint32_t id) const { return lookup(registerNames_, id); }

void Dovi2LoggerXmlGenRun::writeUInt(std::string name, uint64_t value) { writeValue(name, std::to_string(value)); }
void Dovi2LoggerXmlGenRun::writeInt(std::string name, int64_t value) { writeValue(name, std::to_string(value)); }

void Dovi2LoggerXmlGenRun::writeHex(std::string name, uint64_t value, uint32_t width) {
    writeValue(name, "0x" + hexDigits(value, width));
}

void Dovi2LoggerXmlGenRun::writeBool(std::string name, bool value) { writeValue(name, value ? "true" : "false"); }
void Dovi2LoggerXmlGenRun::writeText(std::string name, const std::string& text) { writeValue(name, escape(text)); }

void Dovi2LoggerXmlGenRun::writeCString(std::string name, const char* text) {
    if (text)
        writeText(name, text);
    else
        writeNull(name);
}

void Dovi2LoggerXmlGenRun::writeTextField(std::string name, const char* field, size_t capacity) {
    writeText(name, std::string(field, strnlen(field, capacity)));
}

void Dovi2LoggerXmlGenRun::writeUIntPtr(std::string name, const uint32_t* value) {
    if (value)
        writeUInt(name, *value);
    else
        writeNull(name);
}

void Dovi2LoggerXmlGenRun::writeU64Ptr(std::string name, const uint64_t* value) {
    if (value)
        writeUInt(name, *value);
    else
        writeNull(name);
}

void Dovi2LoggerXmlGenRun::writeBoolPtr(std::string name, const bool* value) {
    if (value)
        writeBool(name, *value);
    else
        writeNull(name);
}

void Dovi2LoggerXmlGenRun::writeBoolArray(std::string name, const bool* values, uint32_t count) {
    writeTag(name, true, true);
    if (!values)
        writeNull(nullPlaceholder("writeBoolArray", name));
    else
        for (uint32_t i = 0; i < count; ++i)
            writeBool("bool_array", values[i]);
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeCharArray(std::string name, const char* chars, uint32_t count) {
    writeTag(name, true, true);
    if (!chars)
        writeNull(nullPlaceholder("writeCharArray", name));
    else
        for (uint32_t i = 0; i < count; ++i)
            writeText(name, std::string(1, chars[i]));
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeU32Array(std::string name, const uint32_t* values, uint32_t count, bool hex) {
    writeTag(name, true, true);
    if (!values)
        writeNull(nullPlaceholder("writeU32Array", name));
    else
        for (uint32_t i = 0; i < count; ++i)
            hex ? writeHex("value", values[i], 8) : writeUInt("value", values[i]);
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeOverlayIdList(std::string name, const uint32_t* values, uint32_t count) {
    writeTag(name, true, true);
    if (!values)
        writeNull(nullPlaceholder("writeOverlayIdList", name));
    else
        for (uint32_t i = 0; i < count; ++i)
            writeUInt("overlayId", values[i]);
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeU64Array(std::string name, const uint64_t* values, uint32_t count, bool hex) {
    writeTag(name, true, true);
    if (!values)
        writeNull(nullPlaceholder("writeU64Array", name));
    else
        for (uint32_t i = 0; i < count; ++i)
            hex ? writeHex("int", values[i], 16) : writeUInt("int", values[i]);
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeByteArray(std::string name, const uint8_t* values, uint32_t count, bool hex) {
    writeTag(name, true, true);
    if (!values)
        writeNull(nullPlaceholder("writeByteArray", name));
    else
        for (uint32_t i = 0; i < count; ++i)
            hex ? writeHex("value", values[i], 2) : writeUInt("value", values[i]);
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeRegBytes(std::string name, const uint8_t bytes[16]) {
    std::string text;
    for (int i = 15; i >= 0; --i) {
        text += hexDigits(bytes[i], 2);
        if (i % 4 == 0)
            text += ' ';
    }
    writeValue(name, text);
}

void Dovi2LoggerXmlGenRun::writeAddr(std::string name, const vuruvi::DoviAddr_t& addr) {
    writeTag(name, true, true);
    writeUInt("spaceId", addr.spaceId);
    writeText("spaceName", memSpaceName(addr.spaceId));
    writeHex("addr", addr.addr, 16);
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeAddrPtr(std::string name, const vuruvi::DoviAddr_t* addr) {
    if (addr)
        writeAddr(name, *addr);
    else
        writeNull(name);
}

void Dovi2LoggerXmlGenRun::writeAddrComplete(std::string name, const vuruvi::DoviAddrComplete_t& addr) {
    writeTag(name, true, true);
    writeUInt("overlay", addr.overlay);
    writeAddr("location", addr.location);
    writeTag(name, false, true);
}

void Dovi2LoggerXmlGenRun::writeEnum(std::string name, const EnumTable& table, uint32_t value) {
    if (value < table.count || (table.extraName && value == table.extraValue)) {
        writeText(name, value < table.count ? table.names[value] : table.extraName);
        return;
    }
    std::string text = table.invalidMessage;
    text += table.decimal ? std::to_string(value) : hexDigits(value, table.width);
    if (table.newline)
        text += '\n';
    writeText(name, text);
}

void Dovi2LoggerXmlGenRun::writeReturnCode(std::string name, uint32_t value) { writeEnum(name, returnCodes(), value); }

// One text: the prefix, the names of the set bits, the bits above the named ones as a number,
// in braces when more than one bit is set.
void Dovi2LoggerXmlGenRun::writeFlags(std::string name, const EnumTable& flags, uint32_t value) {
    std::string text;
    if (value != 0) {
        const bool several = (value & (value - 1)) != 0;
        text = flags.invalidMessage;
        if (several)
            text += '{';
        bool first = true;
        for (uint32_t bit = 0; bit < flags.count; ++bit)
            if (value & (1u << bit)) {
                text += first ? "" : ", ";
                text += flags.names[bit];
                first = false;
            }
        if (const uint32_t rest = value >> flags.count; rest != 0)
            text += (first ? "0x" : ", 0x") + hexDigits(rest, 1);
        if (several)
            text += '}';
    }
    writeText(name, text);
}

} // namespace Dovi2Logger
