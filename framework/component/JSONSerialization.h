#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/component/JSONValue.h"
#include "framework/component/SerializationInterface.h"

namespace cp {

// What the three modes share: the document, the cursor into it, and the rules
// for naming members and balancing containers. Every error is raised as
// zt::JSONValue::SerializationException or a class derived from it.
class JSONSerializationBase : public SerializationInterface {
public:
    const zt::JSONValue& document() const { return document_; }
    bool isConsistent() const { return consistent_; }

    void message(const char* text) override;

protected:
    enum class Mode { Save, Restore, Verify };

    JSONSerializationBase(Mode mode, Callback* callback, zt::JSONValue document);

    void storeValue(const char* name, zt::JSONValue value);
    const zt::JSONValue& loadValue(const char* name);
    void reportDifference(const char* name, const std::string& expected, const std::string& found);
    void startContainer(const char* op, const char* name, bool isArray, uint64_t* count);
    void endContainer(const char* op, const char* name, bool isArray);
    static std::string formatDouble(double value);

private:
    struct Frame {
        zt::JSONValue* container;
        uint64_t index;  // the cursor to restore when the inner container ends
    };

    bool inArray() const { return current_->kind() == zt::JSONValue::kArray; }
    std::string path(const char* name) const;

    Mode mode_;
    zt::JSONValue document_;
    std::vector<Frame> stack_;
    zt::JSONValue* current_;
    uint64_t index_ = 0;
    bool consistent_;
    Callback* callback_;
};

// Mode 0 saves into a new document, mode 1 restores from a copy of a parsed
// one, mode 2 compares a copy of a parsed one with the variables and reports
// each difference as a message.
template <int M>
class JSONSerialization final : public JSONSerializationBase {
    static_assert(M >= 0 && M <= 2, "modes are 0 save, 1 restore, 2 verify");

public:
    explicit JSONSerialization(Callback* callback) : JSONSerializationBase(Mode::Save, callback, zt::JSONValue::makeObject()) {
        static_assert(M == 0, "restore and verify start from a document");
    }
    JSONSerialization(Callback* callback, const zt::JSONValue& document)
        : JSONSerializationBase(M == 1 ? Mode::Restore : Mode::Verify, callback, document) {
        static_assert(M != 0, "a save starts from an empty document");
    }

    void field(const char* name, std::string* value) override { scalar(name, value); }
    void field(const char* name, bool* value) override { scalar(name, value); }
    void field(const char* name, double* value) override { scalar(name, value); }
    void field(const char* name, int64_t* value) override { scalar(name, value); }
    void field(const char* name, int32_t* value) override { scalar(name, value); }
    void field(const char* name, int16_t* value) override { scalar(name, value); }
    void field(const char* name, int8_t* value) override { scalar(name, value); }
    void field(const char* name, uint64_t* value) override { scalar(name, value); }
    void field(const char* name, uint32_t* value) override { scalar(name, value); }
    void field(const char* name, uint16_t* value) override { scalar(name, value); }
    void field(const char* name, uint8_t* value) override { scalar(name, value); }

    void start_object(const char* name) override { startContainer("start_object", name, false, nullptr); }
    void end_object(const char* name) override { endContainer("end_object", name, false); }
    void start_array(const char* name, uint64_t* count) override { startContainer("start_array", name, true, count); }
    void end_array(const char* name) override { endContainer("end_array", name, true); }
    bool isSaving() const override { return M != 1; }

private:
    template <typename T>
    void scalar(const char* name, T* variable) {
        if constexpr (M == 0) {
            storeValue(name, zt::JSONValue(widen(*variable)));
        } else if constexpr (M == 1) {
            *variable = get<T>(loadValue(name));
        } else {
            const T stored = get<T>(loadValue(name));
            if (!(stored == *variable)) reportDifference(name, text(stored), text(*variable));
        }
    }

    // Small integers go in as 32-bit signed values, the others keep their signedness.
    template <typename T>
    static auto widen(const T& v) {
        if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> || std::is_same_v<T, uint32_t>)
            return v;
        else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            return static_cast<int32_t>(v);
        else
            return v;
    }

    template <typename T>
    static T get(const zt::JSONValue& v) {
        if constexpr (std::is_same_v<T, std::string>)
            return v.getString();
        else if constexpr (std::is_same_v<T, bool>)
            return v.getBool();
        else if constexpr (std::is_same_v<T, double>)
            return v.getDouble();
        else
            return v.template getInteger<T>();
    }

    // 8-bit integers show as the byte itself, booleans as 1 or 0, doubles with
    // the default six significant digits.
    template <typename T>
    static std::string text(const T& v) {
        if constexpr (std::is_same_v<T, std::string>)
            return v;
        else if constexpr (std::is_same_v<T, bool>)
            return v ? "1" : "0";
        else if constexpr (std::is_same_v<T, double>)
            return formatDouble(v);
        else if constexpr (sizeof(T) == 1)
            return std::string(1, static_cast<char>(v));
        else
            return std::to_string(v);
    }
};

}  // namespace cp
