// A debugger's request as the Dovi server reads it. First byte: the channel's announced version
// (one of the thresholds that change the wire); second byte: even for a target's server, odd for
// the broker's; the rest is the message as it arrives after framing.
#include "debug/server/DoviServer.h"
#include "debug/server/tests/FakeTargets.h"
#include "debug/server/tests/MemoryChannel.h"
#include "debug/server/tests/RecordingTarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint32_t kVersions[] = {0, 0x30000, 0x50000, 0x60000, 0x60001, 0x70000, 0x70001, 0x70002};
    if (size < 2)
        return 0;
    static bool quiet = [] {
        setenv("SERVER_DOVI_TIMEOUT", "0", 1);
        return true;
    }();
    (void)quiet;
    testing_dovi::MemoryChannel channel(kVersions[data[0] % 8]);
    testing_dovi::RecordingWrapper wrapper;
    testing_dovi::FakeBroker broker;
    vuruvi::DoviServer server(nullptr, nullptr);
    if (data[1] & 1)
        server.setBroker(&broker);
    else
        server.setTarget(&wrapper.target, &wrapper);
    std::vector<uint8_t> message(data + 2, data + size);
    server.handleRequest({{static_cast<int32_t>(message.size()), message.data()}, &channel});
    // At most one reply, and never one that is shorter than its header.
    if (channel.replies.size() > 1 || (channel.replies.size() == 1 && channel.replies[0].size() < 8))
        std::abort();
    return 0;
}
