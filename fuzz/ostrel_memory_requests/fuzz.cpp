// The params a peer sends to the memory functions: the words are taken as the params object of
// each of the six functions on an instance with one memory space.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelInstanceMemory.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ostrel::r0main;
    std::vector<uint64_t> words(size / 8);
    if (words.empty())
        return 0;
    std::memcpy(words.data(), data, words.size() * 8);
    OstrelValue params;
    try {
        OstrelU64JsonReader reader(words.data(), words.data() + words.size());
        params = reader.readValue();
    } catch (const OstrelErrorException&) {
        return 0;
    }
    if (params.getKind() != U64JSON_OBJECT)
        return 0;

    OstrelGlobalInstance global;
    OstrelInstance tool(&global, "client.fuzz", 0);
    OstrelInstance target(&global, "component.fuzz", 0);
    OstrelInstanceMemory& memory = target.getAddOns().createMemoryAddOn();
    std::vector<uint8_t> bytes(0x1000);
    memory.setDefaultReadDelegate([&](const MemorySpaceInfo&, uint64_t address, uint64_t byteWidth, uint64_t count,
                                      const MemoryAttributes&, MemoryReadResult& result) {
        result.data.assign((byteWidth * count + 7) / 8, 0);
        const uint64_t length = std::min<uint64_t>(byteWidth * count, bytes.size() - std::min<uint64_t>(address, bytes.size()));
        if (length)
            std::memcpy(result.data.data(), &bytes[address], length);
        return int32_t(E_ok);
    });
    memory.setDefaultWriteDelegate([&](const MemorySpaceInfo&, uint64_t address, uint64_t byteWidth, uint64_t count,
                                       const MemoryAttributes&, const uint64_t* in, std::vector<uint64_t>&) {
        const uint64_t length = std::min<uint64_t>(byteWidth * count, bytes.size() - std::min<uint64_t>(address, bytes.size()));
        if (length)
            std::memcpy(&bytes[address], in, length);
        return int32_t(E_ok);
    });
    MemorySpaceInfo& space = memory.addMemorySpace("ram");
    space.maxAddr = bytes.size() - 1;
    space.attrib["secure"] = {"Boolean", "", true, {}, false};

    for (const char* method : {"memory_getMemorySpaces", "memory_read", "memory_write", "memory_translateAddress",
                               "memory_getUsefulAddressTranslations", "memory_getSidebandInfo"}) {
        OstrelPendingRequest request(method, target.getInstId());
        OstrelU64JsonReader reader(params);
        OstrelU64JsonObjectReader object = reader.openObject();
        std::string name;
        OstrelValue value;
        try {
            while (object.readNextMember(name, value))
                if (name != "instId")
                    request.params().writeMember(name, value);
        } catch (const OstrelErrorException&) {
            return 0;
        }
        tool.call(request);
    }
    return 0;
}
