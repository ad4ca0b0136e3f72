#pragma once
// An instance's memory spaces and the six memory functions: every request is checked against
// its space (id, address range, width, alignment, count, attributes) before a delegate of the
// owner does the access.

#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;

// A transaction attribute a space accepts.
struct MemoryAttributeInfo {
    std::string type;  // "Boolean", "NumberU64", "NumberS64", "NumberDouble", "String", "Array" or "Object"
    std::string description;
    bool optional = false;
    OstrelValue defval;
    bool hasDefval = false;
};

struct MemoryReadResult {
    std::vector<uint64_t> data;
    std::vector<uint64_t> error;  // pairs of address and code
};

using MemoryAttributes = std::map<std::string, OstrelValue>;
struct MemorySpaceInfo;
using MemoryReadDelegate = std::function<int32_t(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                                                 uint64_t count, const MemoryAttributes& attributes,
                                                 MemoryReadResult& result)>;
// `data` holds the N = (byteWidth * count + 7) / 8 words the add-on checked for.
using MemoryWriteDelegate = std::function<int32_t(const MemorySpaceInfo& space, uint64_t address, uint64_t byteWidth,
                                                  uint64_t count, const MemoryAttributes& attributes,
                                                  const uint64_t* data, std::vector<uint64_t>& error)>;
using MemorySidebandDelegate =
    std::function<int32_t(const MemorySpaceInfo& space, uint64_t address, const MemoryAttributes& attributes,
                          const std::vector<std::string>& names, std::map<std::string, OstrelValue>& result)>;
using MemoryTranslateDelegate =
    std::function<int32_t(uint64_t inSpaceId, uint64_t address, uint64_t outSpaceId, std::vector<uint64_t>& addresses)>;

struct MemorySpaceInfo {
    uint64_t spaceId = 0;
    std::string name;
    std::string description;
    uint64_t minAddr = 0;
    uint64_t maxAddr = ~uint64_t(0);
    uint64_t canonicalMsn = ~uint64_t(0);
    std::string endianness;
    std::map<std::string, MemoryAttributeInfo> attrib;
    std::map<std::string, OstrelValue> attribDefaults;
    uint64_t supportedByteWidths = ~uint64_t(0);
    MemoryReadDelegate read;
    MemoryWriteDelegate write;
    MemorySidebandDelegate sideband;
};

struct SupportedAddressTranslation {
    uint64_t inSpaceId;
    uint64_t outSpaceId;
    std::string description;
    MemoryTranslateDelegate translate;
};

class OstrelInstanceMemory {
public:
    // A read or write of more bytes than this is refused: the answer would have to hold them all.
    static constexpr uint64_t kMaxTransferBytes = 16u << 20;

    explicit OstrelInstanceMemory(OstrelInstance* instance = nullptr);
    void attachTo(OstrelInstance* instance);

    // The space takes the default delegates current now; the reference stays valid.
    MemorySpaceInfo& addMemorySpace(const std::string& name);
    void addTranslation(SupportedAddressTranslation translation) { translations_.push_back(std::move(translation)); }
    void setDefaultReadDelegate(MemoryReadDelegate delegate) { defaultRead_ = std::move(delegate); }
    void setDefaultWriteDelegate(MemoryWriteDelegate delegate) { defaultWrite_ = std::move(delegate); }
    void setDefaultSidebandDelegate(MemorySidebandDelegate delegate) { defaultSideband_ = std::move(delegate); }
    size_t spaceCount() const { return spaces_.size(); }

private:
    void getMemorySpaces(OstrelU64JsonRequestReader& request);
    void read(OstrelU64JsonRequestReader& request);
    void write(OstrelU64JsonRequestReader& request);
    void translateAddress(OstrelU64JsonRequestReader& request);
    void getUsefulAddressTranslations(OstrelU64JsonRequestReader& request);
    void getSidebandInfo(OstrelU64JsonRequestReader& request);

    struct Access {
        MemorySpaceInfo* space;
        uint64_t address;
        uint64_t byteWidth;
        uint64_t count;
        uint64_t words;
        MemoryAttributes attributes;
    };
    // Steps shared by read and write; `reading` picks the texts.
    Access checkAccess(OstrelU64JsonRequestReader& request, bool reading);
    MemorySpaceInfo& space(uint64_t spaceId);

    OstrelInstance* instance_ = nullptr;
    std::vector<std::unique_ptr<MemorySpaceInfo>> spaces_;
    std::vector<SupportedAddressTranslation> translations_;
    MemoryReadDelegate defaultRead_;
    MemoryWriteDelegate defaultWrite_;
    MemorySidebandDelegate defaultSideband_;
};

} // namespace ostrel::r0main
