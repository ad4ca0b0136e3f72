#include "debug/server/DoviServer.h"

namespace vuruvi {

void DoviServer::handleRequest(ChannelMessage message) {
    MessageHeader header;
    if (!readHeader(message.block, message.channel->getPeerVersion(), header))
        return;
    WireWriter reply;
    if (header.sequenced) {
        reply.u32(3);
        reply.u32(header.sequenceNumber);
    }
    reply.u32(0);
    reply.u32(header.callType);
    reply.u32(DOVI_STATUS_UnknownCommand);
    std::vector<uint8_t> bytes = reply.take();
    responseReceiver_->sendResponse({{static_cast<int32_t>(bytes.size()), bytes.data()}, message.channel});
}

} // namespace vuruvi
