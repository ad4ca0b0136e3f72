#include "framework/component/JSONValue.h"

#include <cmath>

namespace zt {

namespace {

std::string widthName(bool isUnsigned, unsigned widthBytes) {
    return std::string(isUnsigned ? "u" : "") + "int" + std::to_string(8 * widthBytes);
}

constexpr double kTwoTo64 = 18446744073709551616.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

JSONValue::OutOfRange::OutOfRange(const std::string& key)
    : SerializationException("JSON object has no key \"" + key + "\"") {}

JSONValue::OutOfRange::OutOfRange(uint64_t index, uint64_t size)
    : SerializationException("JSON array index out of range (index " + std::to_string(index) +
                             " but array size " + std::to_string(size) + ")") {}

JSONValue::Overflow::Overflow(uint64_t value, bool isUnsigned, unsigned widthBytes)
    : SerializationException("Value " + std::to_string(value) + " is too large for " +
                             widthName(isUnsigned, widthBytes)) {}

JSONValue::Underflow::Underflow(int64_t value, bool isUnsigned, unsigned widthBytes)
    : SerializationException("Value " + std::to_string(value) + " is too small for " +
                             widthName(isUnsigned, widthBytes)) {}

JSONValue::WrongType::WrongType(int32_t expected, int32_t actual)
    : SerializationException(std::string("tried to access value of type ") + typeName(actual) + " as " +
                             typeName(expected)),
      expected_(expected),
      actual_(actual) {}

JSONValue::JSONValue(const std::string& s) : kind_(kString) { slot_.s = new std::string(s); }
JSONValue::JSONValue(std::string&& s) : kind_(kString) { slot_.s = new std::string(std::move(s)); }
JSONValue::JSONValue(const char* s) : kind_(kString) { slot_.s = new std::string(s); }

JSONValue::JSONValue(int64_t v) {
    if (v >= 0) {
        kind_ = kUnsigned;
        slot_.u = static_cast<uint64_t>(v);
    } else {
        kind_ = kNegative;
        slot_.i = v;
    }
}

// Integral doubles that fit an integer kind are stored as integers, so a value
// has one representation whichever way it was made.
JSONValue::JSONValue(double v) {
    double integral;
    const double fraction = std::modf(v, &integral);
    if (fraction != 0.0 || std::isnan(v)) {
        kind_ = kDouble;
        slot_.d = v;
    } else if (integral >= 0.0 && integral < kTwoTo64) {
        kind_ = kUnsigned;
        slot_.u = static_cast<uint64_t>(integral);
    } else if (integral >= -kTwoTo63 && integral < 0.0) {
        kind_ = kNegative;
        slot_.i = static_cast<int64_t>(integral);
    } else {
        kind_ = kDouble;
        slot_.d = v;
    }
}

JSONValue::JSONValue(const JSONValue& other) : kind_(other.kind_) {
    switch (kind_) {
    case kString: slot_.s = new std::string(*other.slot_.s); break;
    case kObject: slot_.o = new Members(*other.slot_.o); break;
    case kArray: slot_.a = new Elements(*other.slot_.a); break;
    default: slot_ = other.slot_; break;
    }
}

JSONValue::JSONValue(JSONValue&& other) noexcept : kind_(other.kind_), slot_(other.slot_) {
    other.kind_ = kNull;
    other.slot_.u = 0;
}

JSONValue& JSONValue::operator=(const JSONValue& other) {
    if (this != &other) {
        JSONValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept {
    if (this != &other) {
        release();
        kind_ = other.kind_;
        slot_ = other.slot_;
        other.kind_ = kNull;
        other.slot_.u = 0;
    }
    return *this;
}

JSONValue::~JSONValue() { release(); }

void JSONValue::release() noexcept {
    switch (kind_) {
    case kString: delete slot_.s; break;
    case kObject: delete slot_.o; break;
    case kArray: delete slot_.a; break;
    default: break;
    }
    kind_ = kNull;
    slot_.u = 0;
}

JSONValue JSONValue::makeObject() {
    JSONValue v;
    v.slot_.o = new Members();
    v.kind_ = kObject;
    return v;
}

JSONValue JSONValue::makeArray(std::size_t count) {
    JSONValue v;
    v.slot_.a = new Elements(count);
    v.kind_ = kArray;
    return v;
}

const char* JSONValue::typeName(int32_t kind) {
    switch (kind) {
    case kString: return "string";
    case kUnsigned:
    case kNegative: return "integer";
    case kDouble: return "floating point";
    case kObject: return "object";
    case kArray: return "array";
    case kTrue: return "true";
    case kFalse: return "false";
    case kNull: return "null";
    default: return "invalid";
    }
}

void JSONValue::expect(int32_t kind) const {
    if (kind_ != kind) throw WrongType(kind, kind_);
}

const std::string& JSONValue::getString() const {
    expect(kString);
    return *slot_.s;
}

bool JSONValue::getBool() const {
    if (kind_ == kTrue) return true;
    if (kind_ == kFalse) return false;
    throw WrongType(kTrue, kind_);
}

// An integer is readable as a double only when the double holds it exactly.
double JSONValue::getDouble() const {
    if (kind_ == kDouble) return slot_.d;
    if (kind_ == kUnsigned) {
        const double d = static_cast<double>(slot_.u);
        if (d < kTwoTo64 && static_cast<uint64_t>(d) == slot_.u) return d;
    } else if (kind_ == kNegative) {
        const double d = static_cast<double>(slot_.i);
        if (d >= -kTwoTo63 && static_cast<int64_t>(d) == slot_.i) return d;
    }
    throw WrongType(kDouble, kind_);
}

JSONValue::Members& JSONValue::members() {
    expect(kObject);
    return *slot_.o;
}

const JSONValue::Members& JSONValue::members() const {
    expect(kObject);
    return *slot_.o;
}

JSONValue::Elements& JSONValue::elements() {
    expect(kArray);
    return *slot_.a;
}

const JSONValue::Elements& JSONValue::elements() const {
    expect(kArray);
    return *slot_.a;
}

JSONValue& JSONValue::operator[](const std::string& key) { return members()[key]; }

JSONValue& JSONValue::at(const std::string& key) {
    return const_cast<JSONValue&>(static_cast<const JSONValue&>(*this).at(key));
}

const JSONValue& JSONValue::at(const std::string& key) const {
    const Members& m = members();
    auto it = m.find(key);
    if (it == m.end()) throw OutOfRange(key);
    return it->second;
}

bool JSONValue::has(const std::string& key) const { return members().count(key) != 0; }

std::pair<JSONValue::Members::iterator, bool> JSONValue::insert(const std::string& key, const JSONValue& value) {
    Members& m = members();
    auto it = m.lower_bound(key);
    if (it != m.end() && it->first == key) return {it, false};
    return {m.emplace_hint(it, key, value), true};
}

void JSONValue::append(const JSONValue& value) { elements().push_back(value); }
void JSONValue::append(JSONValue&& value) { elements().push_back(std::move(value)); }

JSONValue& JSONValue::element(std::size_t index) {
    return const_cast<JSONValue&>(static_cast<const JSONValue&>(*this).element(index));
}

const JSONValue& JSONValue::element(std::size_t index) const {
    const Elements& e = elements();
    if (index >= e.size()) throw OutOfRange(index, e.size());
    return e[index];
}

bool JSONValue::operator==(const JSONValue& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case kString: return *slot_.s == *other.slot_.s;
    case kUnsigned: return slot_.u == other.slot_.u;
    case kNegative: return slot_.i == other.slot_.i;
    case kDouble: return slot_.d == other.slot_.d;
    case kObject: return *slot_.o == *other.slot_.o;
    case kArray: return *slot_.a == *other.slot_.a;
    default: return true;
    }
}

}  // namespace zt
