#pragma once
// One TCP socket of the Dovi transport (the listener, an accepted client, or an outgoing
// connection) and its framing: every message is a little-endian signed 32-bit length and that
// many payload bytes. IPv4, blocking sockets; failures are null or false plus a log line.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A message as it crosses the channel interface: its length and its bytes.
struct MessageBlock {
    int32_t length = 0;
    uint8_t* bytes = nullptr;
};

// The in-memory form of one message: bytes it may own, and a cursor for word access.
class MessageBuffer {
public:
    MessageBuffer() = default;
    explicit MessageBuffer(int32_t length);
    MessageBuffer(const void* bytes, int32_t length, bool copy) { wrap(bytes, length, copy); }
    ~MessageBuffer() { release(); }
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    void wrap(const void* bytes, int32_t length, bool copy);
    // As wrap; with `take` the wrapped bytes (allocated with new[]) are freed with the buffer.
    void adopt(uint8_t* bytes, int32_t length, bool copy, bool take);
    void prepare(int32_t length);
    void putWord(uint32_t word);
    // The caller checks that 4 bytes remain.
    uint32_t getWord();

    uint8_t* start() const { return start_; }
    uint8_t* cursor() const { return cursor_; }
    int32_t length() const { return length_; }
    // Bytes from the cursor to the end.
    int32_t remaining() const { return start_ ? length_ - static_cast<int32_t>(cursor_ - start_) : 0; }
    void rewind() { cursor_ = start_; }

private:
    void release();

    uint8_t* start_ = nullptr;
    uint8_t* cursor_ = nullptr;
    int32_t length_ = 0;
    bool owns_ = false;
    bool adopted_ = false;
};

class TCPIPConnection {
public:
    // Frames above this are refused and their connection dropped: a length word is no licence
    // to allocate.
    static constexpr int32_t kMaxMessageLength = 64 << 20;

    TCPIPConnection() = default;
    ~TCPIPConnection();
    TCPIPConnection(const TCPIPConnection&) = delete;
    TCPIPConnection& operator=(const TCPIPConnection&) = delete;

    // Binds the first free port from startPort to endPort on the address; null when none is free.
    static TCPIPConnection* createListener(const char* address, int startPort, int endPort);
    // On the listener: waits for a client; null on failure.
    TCPIPConnection* accept();
    bool connect(const std::string& host, int port);

    bool writeMessage(const MessageBuffer& buffer);
    // Points `buffer` at the payload, valid until the next readMessage on this connection.
    bool readMessage(MessageBuffer& buffer);
    bool rawSend(const void* bytes, size_t count);
    bool rawReceive(void* destination, size_t count);
    // Both directions, once; never on a connection whose port is 0.
    bool shutdown();
    bool close();

    int socket() const { return socket_; }
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    int channelId() const { return channelId_; }

    // How long one send may block before the connection is given up (30 s; tests shorten it).
    static void setSendTimeoutMs(int milliseconds);
    // For tests and fuzzing: a connection over a socket made elsewhere (owned from now on).
    static TCPIPConnection* adoptSocket(int socket, int port, int channelId);

private:
    static int createSocket();

    int socket_ = -1;
    int port_ = 0;
    std::string host_;
    int channelId_ = 0;
    std::mutex sendMutex_;
    std::vector<uint8_t> receiveBuffer_;
};
