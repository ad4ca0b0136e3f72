// The Dovi transport's framing: whatever a client writes on its connection is read back as
// length-prefixed messages until the stream ends or a frame is refused.
#include "debug/server/CommLog.h"
#include "debug/server/TCPIPConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What fits in a socket's buffer without a reader.
    if (size > 64 * 1024)
        return 0;
    dovicomm::setLevel(-1);  // silent
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    if (size && write(ends[1], data, size) != static_cast<ssize_t>(size)) {
        close(ends[0]);
        close(ends[1]);
        return 0;
    }
    shutdown(ends[1], SHUT_WR);
    std::unique_ptr<TCPIPConnection> connection(TCPIPConnection::adoptSocket(ends[0], 1, 1));
    MessageBuffer message;
    size_t total = 0;
    for (size_t count = 0; count <= size / 4 && connection->readMessage(message); ++count) {
        for (int32_t i = 0; i < message.length(); ++i)
            total += message.start()[i];
    }
    close(ends[1]);
    return total == static_cast<size_t>(-1);
}
