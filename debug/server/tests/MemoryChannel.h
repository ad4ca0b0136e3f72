#pragma once
// A channel without a socket: it holds a peer version and keeps what the server sends on it.
// Lets a test or a fuzz target hand the server one message at a time on the calling thread.

#include "debug/server/Channel.h"

#include <cstdint>
#include <vector>

namespace testing_dovi {

class MemoryChannel : public vuruvi::IChannel {
public:
    explicit MemoryChannel(uint32_t version = 0) : version_(version) {}
    uint32_t getPeerVersion() override { return version_; }
    void setPeerVersion(uint32_t version) override { version_ = version; }
    vuruvi::IRequestServer* getRequestServer() override { return nullptr; }
    bool send(MessageBlock block) override { return keep(sent, block); }
    bool sendResponse(MessageBlock block) override { return keep(replies, block); }
    bool isValid() override { return true; }
    void disconnect() override { disconnected = true; }
    void setRequestServer(vuruvi::IRequestServer*) override {}

    std::vector<std::vector<uint8_t>> replies, sent;
    bool disconnected = false;

private:
    static bool keep(std::vector<std::vector<uint8_t>>& into, MessageBlock block) {
        into.emplace_back(block.bytes, block.bytes + (block.length > 0 ? block.length : 0));
        return true;
    }
    uint32_t version_;
};

} // namespace testing_dovi
