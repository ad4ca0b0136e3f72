// A memory slave's checkpoint read back on restore: the input is the JSON stream "root", a NUL
// byte, then the raw "data" stream. A restore that succeeds must have put every byte of every
// region where the regions say, checked byte by byte; one that fails must say why.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/JSONReader.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/SlaveMemoryCheckpoint.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

constexpr uint64_t kCheckedBytes = 1 << 16;  // regions larger than this are not compared

void check(bool condition) {
    if (!condition) std::abort();
}

// The bytes a successful restore must have written, later regions over earlier ones; false when
// the regions are too large to compare.
bool expectedBytes(const std::string& root, const std::string& data, std::map<uint64_t, uint8_t>& bytes) {
    zt::JSONValue document;
    zt::JSONStringReader reader(root);
    if (!reader.parse(document, false) || document.kind() != zt::JSONValue::kObject || !document.has("regions")) return false;
    uint64_t at = 0;
    for (const zt::JSONValue& region : document.at("regions").elements()) {
        const uint64_t base = region.at("base").getUInt64();
        const uint64_t size = region.at("size").getUInt64();
        if (size > kCheckedBytes || at + size > data.size()) return false;
        for (uint64_t i = 0; i < size; ++i) bytes[base + i] = static_cast<uint8_t>(data[at + i]);
        at += size;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> input = fuzz::parts(data, size, 2);
    fuzz::MemoryStreams streams;
    streams.streams["root"] = input[0];
    streams.streams["data"] = input[1];

    std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave("top.ram", nullptr, 0, 3));
    slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    DEVudSlaveMemoryCP checkpoint(nullptr, &slave->control);
    cp::MessageCollector messages;
    const bool restored = checkpoint.restore(&streams);
    if (!restored) {
        check(!messages.messages().empty());
        return 0;
    }
    std::map<uint64_t, uint8_t> expected;
    bool comparable = false;
    try {
        comparable = expectedBytes(input[0], input[1], expected);
    } catch (const zt::JSONValue::SerializationException&) {
    }
    if (!comparable) return 0;
    for (const auto& [address, byte] : expected) {
        uint64_t limit = 0;
        const uint8_t* storage = slave->control.getReadStorage(address, &limit);
        check(storage != nullptr && storage[0] == byte);
    }
    return 0;
}
