#pragma once
// Messages as U64JSON words, the interface that receives them, and the proxy through which the
// global instance hands every message to its target.

#include <cstddef>
#include <cstdint>

namespace ostrel::r0main {

using OstrelErrorCode = int64_t;
inline constexpr OstrelErrorCode E_ok = 0;
inline constexpr OstrelErrorCode E_u64json_encoding_error = -176;

class OstrelInterface {
public:
    virtual ~OstrelInterface();
    virtual OstrelErrorCode message(const uint64_t* words, size_t count) = 0;
};

class OstrelProxyInterface {
public:
    virtual OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) = 0;
    virtual uint32_t processQueuedMessages(bool wait) = 0;
    virtual ~OstrelProxyInterface();
};

// A message starts with a header word: 0xE in its top four bits and its whole length in words,
// itself included, in its low 48 bits. 0 for a word that is no message header.
inline uint64_t messageLengthWords(uint64_t header) {
    return (header >> 60) == 0xE ? header & ((uint64_t(1) << 48) - 1) : 0;
}

} // namespace ostrel::r0main
