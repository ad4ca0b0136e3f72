#pragma once
// The lowest layer of the Ostrel TCP transport: one non-blocking IPv4 stream socket with a queue of
// bytes to send and a buffer of bytes received, each under its own lock, and the set of sockets one
// event thread waits on. The content of the bytes is the adapter's business.

#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelLogger.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::impl {

using r0main::OstrelErrorCode;
using r0main::OstrelLogger;

class OstrelTcpSocket {
public:
    OstrelTcpSocket(OstrelLogger* logger, uint32_t verbose);
    ~OstrelTcpSocket();
    OstrelTcpSocket(const OstrelTcpSocket&) = delete;
    OstrelTcpSocket& operator=(const OstrelTcpSocket&) = delete;

    OstrelErrorCode create();
    OstrelErrorCode connect(const std::string& host, uint16_t port, uint32_t timeoutMs);
    // The first free port of [firstPort..lastPort] on 127.0.0.1 (every address with allowRemote).
    OstrelErrorCode bindAndListen(uint16_t firstPort, uint16_t lastPort, bool allowRemote);
    // Null when no connection is pending.
    std::unique_ptr<OstrelTcpSocket> accept();
    OstrelErrorCode close();
    bool setNonBlocking();
    // Takes a descriptor handed in from outside; only a connected stream socket is taken.
    OstrelErrorCode adopt(int fd);

    OstrelErrorCode sendPendingData();
    // Sends what is queued, then reads everything the peer has sent. A peer that closed shows as
    // isConnected() false with E_ok.
    OstrelErrorCode sendReceive();
    void appendPendingSendData(const void* bytes, size_t count);
    void appendPendingSendData(const std::string& bytes) { appendPendingSendData(bytes.data(), bytes.size()); }
    bool hasPendingSendData();
    uint64_t pendingSendDataSize();
    std::string peekPendingReceivedData();
    void consumeReceivedData(size_t count);
    // Appends the received data to `out` and empties it: the adapter frames in its own buffer, so
    // a big frame arriving in small pieces is not copied again on every pass.
    void takeReceivedData(std::string& out);

    std::string getPeerAddress() const;
    bool isConnected() const { return connected_.load(); }
    bool isServerSocket() const { return serverSocket_; }
    bool hasHandle() const { return handle_.load() >= 0; }
    int handle() const { return handle_.load(); }
    uint16_t port() const { return port_; }
    void setVerbose(uint32_t verbose) { verbose_ = verbose; }
    uint32_t verbose() const { return verbose_; }

private:
    std::string pendingSendData_;
    std::mutex sendLock_;
    std::string receivedData_;
    std::mutex receiveLock_;
    uint8_t peerAddress_[4] = {};
    uint16_t peerPort_ = 0;
    std::atomic<bool> connected_{false};
    uint16_t port_ = 0;
    bool serverSocket_ = false;
    OstrelLogger* logger_;
    uint32_t verbose_;
    std::atomic<int> handle_{-1};
};

// The sockets one event thread waits on (not owned), and the wake-up of that wait.
class OstrelTcpSocketSet {
public:
    OstrelTcpSocketSet(OstrelLogger* logger, uint32_t verbose);
    ~OstrelTcpSocketSet();
    OstrelTcpSocketSet(const OstrelTcpSocketSet&) = delete;
    OstrelTcpSocketSet& operator=(const OstrelTcpSocketSet&) = delete;

    void addSocket(OstrelTcpSocket* socket);
    void removeSocket(OstrelTcpSocket* socket);
    std::vector<OstrelTcpSocket*> sockets();
    // Readable, writable with queued bytes, or woken; timeoutMs -1 waits without limit.
    OstrelErrorCode waitForEvent(int timeoutMs);
    void stopWaitForEvent();
    void setVerbose(uint32_t verbose) { verbose_ = verbose; }

private:
    std::mutex lock_;
    std::vector<OstrelTcpSocket*> sockets_;
    OstrelLogger* logger_;
    uint32_t verbose_;
    int stopEvent_ = -1;
};

} // namespace ostrel::impl
