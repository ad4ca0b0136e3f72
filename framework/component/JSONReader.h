#pragma once

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

#include "framework/component/JSONValue.h"

namespace zt {

// Recursive-descent JSON parser over an abstract character source. Beyond
// plain JSON it accepts hexadecimal integers after "0x", byte-sized \u escapes
// and a comma before "]". Errors are recorded through error(), never thrown.
class JSONReader {
public:
    static constexpr int kEnd = -1;
    // Input comes from files; bounding the nesting bounds the recursion.
    static constexpr int kMaxDepth = 512;

    virtual ~JSONReader();

    // On failure the value is null and the result false. Text after the value
    // (other than whitespace) is a failure unless allowTrailing is set.
    bool parse(JSONValue& value, bool allowTrailing);

protected:
    virtual int peek() = 0;
    virtual void skip() = 0;
    virtual int next();
    virtual bool atEnd() = 0;
    virtual void error(const std::string& message) = 0;
    virtual bool readMember(std::string& key, JSONValue& value);
    virtual bool readString(std::string& text);

    bool parseValue(JSONValue& value);
    bool skipWhitespace();
    bool accept(int c);
    bool acceptOneOf(const char* set, int& out);
    // A character of a string, its end (closing quote, end of input or a byte that needs
    // escaping), or a malformed escape, which fails the string.
    enum class StringChar { kChar, kStop, kBad };
    StringChar readStringChar(int& out);
    bool readStringChars(std::string& text);

private:
    bool parseLiteral(const char* rest, JSONValue literal, JSONValue& value);
    bool parseNumber(JSONValue& value);
    bool parseHex(JSONValue& value);
    bool parseObject(JSONValue& value);
    bool parseArray(JSONValue& value);
    bool readDigits(std::string& text);
    bool isDigit();

    int depth_ = 0;
    std::string number_;  // reused buffer for the text of a number
};

// Counts lines and columns of consumed characters and keeps every error with
// its position, as "Error: <message>\nat line L column C\n".
class JSONPositionReader : public JSONReader {
public:
    std::string errorText() const { return errors_.str(); }
    int32_t line() const { return line_; }
    int32_t column() const { return column_; }

protected:
    void error(const std::string& message) override;
    void count(int c) {
        if (c == '\n') {
            ++line_;
            column_ = 0;
        } else {
            ++column_;
        }
    }

private:
    int32_t line_ = 0;
    int32_t column_ = 0;
    std::ostringstream errors_;
};

// Reads from a stream it does not own, one character at a time.
class JSONStreamReader : public JSONPositionReader {
public:
    explicit JSONStreamReader(std::istream& in) : in_(in) {}

protected:
    int peek() override;
    void skip() override;
    int next() override;
    bool atEnd() override;

private:
    std::istream& in_;
};

// Reads an in-memory text that ends at its first NUL byte. The text is not
// copied and must outlive the reader, hence no construction from a temporary.
class JSONStringReader : public JSONPositionReader {
public:
    explicit JSONStringReader(const char* text);
    explicit JSONStringReader(const std::string& text) : JSONStringReader(text.c_str()) {}
    explicit JSONStringReader(std::string&&) = delete;

protected:
    int peek() override { return pos_ == end_ ? kEnd : static_cast<unsigned char>(*pos_); }
    void skip() override { next(); }
    int next() override;
    bool atEnd() override { return pos_ == end_; }

private:
    const char* pos_;
    const char* end_;
};

}  // namespace zt
