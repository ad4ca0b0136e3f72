// A checkpoint stream read back on restore: the JSON header check, then a component's fields,
// arrays and objects as a memory checkpoint reads them, with the reasons of a refusal collected
// as the engine collects them.
#include "framework/component/BaseCheckpoint.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

namespace {

// One stream, "root", holding the input; every other name is missing.
class InputStreams : public cp::StreamInterface {
public:
    InputStreams(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    int32_t open(const char* name, int32_t mode) override {
        if (mode != kRead || std::strcmp(name, "root") != 0)
            return -1;
        at_ = 0;
        return 0;
    }
    void close(int32_t) override {}
    int32_t read(int32_t handle, void* buffer, uint32_t size) override {
        if (handle != 0)
            return -1;
        const size_t n = std::min<size_t>(size, size_ - at_);
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<int32_t>(n);
    }
    int32_t write(int32_t, const void*, uint32_t) override { return -1; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class RegionsCheckpoint : public cp::BaseCheckpoint {
public:
    RegionsCheckpoint() : BaseCheckpoint(nullptr) {}
    void serialize(cp::StreamInterface*, bool) override {
        cp::SerializationInterface* root = openStream("root");
        std::string name;
        root->field("name", &name);
        uint64_t count = 0;
        root->start_array("regions", &count);
        for (uint64_t i = 0; i < count && i < 64; ++i) {
            uint64_t base = 0, size = 0;
            root->start_object(nullptr);
            root->field("base", &base);
            root->field("size", &size);
            root->end_object(nullptr);
        }
        root->end_array("regions");
    }
    std::string getTargetName() override { return "Regions"; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputStreams streams(data, size);
    RegionsCheckpoint checkpoint;
    cp::MessageCollector messages;
    try {
        checkpoint.restore(&streams);
    } catch (const std::exception&) {
        // The engine turns these into a failed restore of that part.
    }
    (void)messages.text("no reason given");
    return 0;
}
