#pragma once

#include <cstdint>
#include <string>

namespace cp {

// One routine per component serves both directions: it makes the same calls
// when saving and restoring, and the serializer either reads or fills the
// variables pointed to. Names are required inside objects and absent (null)
// inside arrays.
class SerializationInterface {
public:
    // Receives the messages of a serializer, such as verification differences.
    class Callback {
    public:
        virtual void message(const char* text) = 0;
        virtual ~Callback() = default;
    };

    virtual void message(const char* text) = 0;
    virtual void field(const char* name, std::string* value) = 0;
    virtual void field(const char* name, bool* value) = 0;
    virtual void field(const char* name, double* value) = 0;
    virtual void field(const char* name, int64_t* value) = 0;
    virtual void field(const char* name, int32_t* value) = 0;
    virtual void field(const char* name, int16_t* value) = 0;
    virtual void field(const char* name, int8_t* value) = 0;
    virtual void field(const char* name, uint64_t* value) = 0;
    virtual void field(const char* name, uint32_t* value) = 0;
    virtual void field(const char* name, uint16_t* value) = 0;
    virtual void field(const char* name, uint8_t* value) = 0;
    virtual void start_object(const char* name) = 0;
    virtual void end_object(const char* name) = 0;
    // When restoring, count (if given) receives the number of elements.
    virtual void start_array(const char* name, uint64_t* count) = 0;
    virtual void end_array(const char* name) = 0;
    // True when the routine supplies the values (save and verify).
    virtual bool isSaving() const = 0;
    virtual ~SerializationInterface() = default;
};

}  // namespace cp
