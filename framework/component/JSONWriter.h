#pragma once

#include <ostream>
#include <string>

#include "framework/component/JSONValue.h"

namespace zt {

// Writes a value as JSON text, compact or indented by four blanks per level.
// Whatever it writes, the readers read back to an equal value: doubles are
// written in their shortest exact form, keys and strings escaped alike, and
// non-finite doubles, which JSON cannot express, are refused.
class JSONStreamWriter {
public:
    JSONStreamWriter(bool hexIntegers, bool pretty);
    virtual ~JSONStreamWriter();

    // Leaves the stream's formatting state as it was and flushes it. Raises
    // JSONValue::SerializationException for a NaN or an infinity.
    virtual void write(std::ostream& out, const JSONValue& value);

protected:
    // Nested values go through here, so a derived object rule applies at every level.
    virtual void writeValue(std::ostream& out, const JSONValue& value);
    virtual void writeObject(std::ostream& out, const JSONValue& object);

    void openObject(std::ostream& out);
    void closeObject(std::ostream& out);
    void writeMember(std::ostream& out, const std::string& key, const JSONValue& value, const std::string& colon);
    void writeString(std::ostream& out, const std::string& text);
    void writeDouble(std::ostream& out, double value);
    void writeUnsigned(std::ostream& out, uint64_t value);
    void newline(std::ostream& out);

    bool pretty_;
    bool hexIntegers_;
    int32_t depth_ = 0;
    std::string separator_;

private:
    std::string colon_;
};

// The form of checkpoint files: "component" and "version" lead every object,
// keys and values are always separated by " : ", and no newline follows the
// document.
class JSONCheckpointWriter : public JSONStreamWriter {
public:
    JSONCheckpointWriter(bool hexIntegers = false, bool pretty = true) : JSONStreamWriter(hexIntegers, pretty) {}

protected:
    void writeObject(std::ostream& out, const JSONValue& object) override;
};

}  // namespace zt
