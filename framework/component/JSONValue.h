#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zt {

// One JSON value owning its whole subtree. Strings and keys are byte strings;
// std::string orders keys as unsigned bytes, which is the order members iterate in.
class JSONValue {
public:
    enum Kind : int32_t {
        kString = 0,
        kUnsigned = 1,  // every integer >= 0
        kNegative = 2,  // every integer < 0
        kDouble = 3,
        kObject = 4,
        kArray = 5,
        kTrue = 6,
        kFalse = 7,
        kNull = 8,
    };

    using Members = std::map<std::string, JSONValue>;
    using Elements = std::vector<JSONValue>;

    class SerializationException : public std::exception {
    public:
        explicit SerializationException(std::string message) : message_(std::move(message)) {}
        const char* what() const noexcept override { return message_.c_str(); }

    private:
        std::string message_;
    };

    class OutOfRange : public SerializationException {
    public:
        explicit OutOfRange(const std::string& key);
        OutOfRange(uint64_t index, uint64_t size);
    };

    class Overflow : public SerializationException {
    public:
        Overflow(uint64_t value, bool isUnsigned, unsigned widthBytes);
    };

    class Underflow : public SerializationException {
    public:
        Underflow(int64_t value, bool isUnsigned, unsigned widthBytes);
    };

    class WrongType : public SerializationException {
    public:
        WrongType(int32_t expected, int32_t actual);
        int32_t expected() const { return expected_; }
        int32_t actual() const { return actual_; }

    private:
        int32_t expected_;
        int32_t actual_;
    };

    JSONValue() : kind_(kNull) { slot_.u = 0; }
    JSONValue(const std::string& s);
    JSONValue(std::string&& s);
    JSONValue(const char* s);
    JSONValue(bool b) : kind_(b ? kTrue : kFalse) { slot_.u = 0; }
    JSONValue(int32_t v) : JSONValue(static_cast<int64_t>(v)) {}
    JSONValue(int64_t v);
    JSONValue(uint32_t v) : JSONValue(static_cast<uint64_t>(v)) {}
    JSONValue(uint64_t v) : kind_(kUnsigned) { slot_.u = v; }
    // int64_t is long here; these keep literals such as 1ULL from being ambiguous.
    JSONValue(long long v) : JSONValue(static_cast<int64_t>(v)) {}
    JSONValue(unsigned long long v) : JSONValue(static_cast<uint64_t>(v)) {}
    JSONValue(double v);

    JSONValue(const JSONValue& other);
    JSONValue(JSONValue&& other) noexcept;
    JSONValue& operator=(const JSONValue& other);
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue();

    static JSONValue makeObject();
    static JSONValue makeArray(std::size_t count = 0);

    int32_t kind() const { return kind_; }
    static const char* typeName(int32_t kind);

    const std::string& getString() const;
    bool getBool() const;
    double getDouble() const;

    // Serves the eight fixed-width integer accessors below.
    template <typename T>
    T getInteger() const;

    int8_t getInt8() const { return getInteger<int8_t>(); }
    int16_t getInt16() const { return getInteger<int16_t>(); }
    int32_t getInt32() const { return getInteger<int32_t>(); }
    int64_t getInt64() const { return getInteger<int64_t>(); }
    uint8_t getUInt8() const { return getInteger<uint8_t>(); }
    uint16_t getUInt16() const { return getInteger<uint16_t>(); }
    uint32_t getUInt32() const { return getInteger<uint32_t>(); }
    uint64_t getUInt64() const { return getInteger<uint64_t>(); }

    // Object operations.
    JSONValue& operator[](const std::string& key);
    JSONValue& operator[](const char* key) { return (*this)[std::string(key)]; }
    JSONValue& at(const std::string& key);
    const JSONValue& at(const std::string& key) const;
    JSONValue& at(const char* key) { return at(std::string(key)); }
    const JSONValue& at(const char* key) const { return at(std::string(key)); }
    bool has(const std::string& key) const;
    bool has(const char* key) const { return has(std::string(key)); }
    std::pair<Members::iterator, bool> insert(const std::string& key, const JSONValue& value);
    std::pair<Members::iterator, bool> insert(const char* key, const JSONValue& value) {
        return insert(std::string(key), value);
    }
    std::size_t memberCount() const { return members().size(); }
    Members::iterator beginMembers() { return members().begin(); }
    Members::iterator endMembers() { return members().end(); }
    Members::const_iterator beginMembers() const { return members().begin(); }
    Members::const_iterator endMembers() const { return members().end(); }

    // Array operations.
    void append(const JSONValue& value);
    void append(JSONValue&& value);
    // A template so that at(0) picks the index and not the null key pointer.
    template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>>
    JSONValue& at(I index) {
        return element(static_cast<std::size_t>(index));
    }
    template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>>
    const JSONValue& at(I index) const {
        return element(static_cast<std::size_t>(index));
    }
    std::size_t size() const { return elements().size(); }
    Elements::iterator beginElements() { return elements().begin(); }
    Elements::iterator endElements() { return elements().end(); }
    Elements::const_iterator beginElements() const { return elements().begin(); }
    Elements::const_iterator endElements() const { return elements().end(); }
    Elements& elements();
    const Elements& elements() const;

    // Exact comparison of kind and payload, recursively.
    bool operator==(const JSONValue& other) const;
    bool operator!=(const JSONValue& other) const { return !(*this == other); }

private:
    Members& members();
    const Members& members() const;
    const JSONValue& element(std::size_t index) const;
    JSONValue& element(std::size_t index);
    void expect(int32_t kind) const;
    void release() noexcept;

    int32_t kind_;
    union {
        std::string* s;
        uint64_t u;
        int64_t i;
        double d;
        Members* o;
        Elements* a;
    } slot_;
};

template <typename T>
T JSONValue::getInteger() const {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "fixed-width integer expected");
    constexpr bool isUnsigned = std::is_unsigned_v<T>;
    if (kind_ == kUnsigned) {
        if (slot_.u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            throw Overflow(slot_.u, isUnsigned, sizeof(T));
        return static_cast<T>(slot_.u);
    }
    if (kind_ == kNegative) {
        if (isUnsigned || slot_.i < static_cast<int64_t>(std::numeric_limits<T>::min()))
            throw Underflow(slot_.i, isUnsigned, sizeof(T));
        return static_cast<T>(slot_.i);
    }
    throw WrongType(kUnsigned, kind_);
}

}  // namespace zt
