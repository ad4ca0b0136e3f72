#pragma once
// The socket side of a terminal: a listening TCP socket and at most one client, served by the
// terminal's own thread (run), exchanging bytes with the simulation thread through two rings.
// The newest client always wins. Listening is on the loopback interface unless the environment
// variable QZ_TERMINAL_LISTEN_ALL is 1.

#include "components/terminal/ByteRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SocketIO {
public:
    // Called on the socket thread.
    class EventHandler {
    public:
        virtual ~EventHandler();
        // A client was accepted; the handler may talk on the socket directly (see waitReadable).
        virtual void connected(int socket);
        // The client is about to be closed.
        virtual void disconnected();
        // The bytes just read (at most kBlock); rewritten in place, returns how many to keep.
        virtual size_t filterReceived(uint8_t* buffer, size_t length);
        // The bytes about to be sent (at most kBlock) into `out`, which holds 2 * kBlock bytes;
        // returns how many bytes of `out` to send.
        virtual size_t filterTransmit(const uint8_t* buffer, size_t length, uint8_t* out);
    };

    static constexpr size_t kBlock = 4096;
    static constexpr uint32_t kPortsPerSearch = 1000;

    SocketIO(const std::string& name, uint32_t ringSize);
    ~SocketIO();
    SocketIO(const SocketIO&) = delete;
    SocketIO& operator=(const SocketIO&) = delete;

    // The low 16 bits.
    void setPort(uint32_t port) { startPort_ = uint16_t(port); }
    uint16_t getPort() const { return boundPort_.load(std::memory_order_acquire); }
    bool isConnected() const { return clientSocket_.load(std::memory_order_acquire) >= 0; }
    // Null reinstalls the default handler. Set before the thread starts.
    void setEventHandler(EventHandler* handler) { handler_ = handler ? handler : &defaultHandler_; }
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // Ends run soon: every wait of the thread also watches the stop request.
    void requestStop();
    bool stopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    // The socket thread's body; returns once stopped, with its sockets closed.
    void run();

    // On the socket thread: true when `socket` became readable within `milliseconds`; false on
    // time-out, failure or a stop request.
    bool waitReadable(int socket, int milliseconds);
    // Wait that a stop request cuts short.
    void pause(int milliseconds);

    ByteRing& received() { return received_; }
    ByteRing& toSend() { return toSend_; }
    bool listensOnAllInterfaces() const { return listenAll_; }

private:
    void searchPort();
    void acceptPoll(int milliseconds);
    void disconnect();
    void servicePass();
    void receiveFromClient(int client);
    void sendToClient(int client);
    void closeListening();

    std::string name_;
    EventHandler defaultHandler_;
    EventHandler* handler_;
    int listenSocket_ = -1;
    std::atomic<uint16_t> boundPort_{0};
    uint16_t startPort_ = 0;
    std::atomic<bool> stopRequested_{false};
    std::atomic<int> clientSocket_{-1};
    bool quiet_ = false;
    bool listenAll_ = false;
    int wakeFd_ = -1;  // readable once a stop is requested
    ByteRing received_;
    ByteRing toSend_;
    // Filtered bytes taken from toSend but not yet sent; kept for the next client.
    std::vector<uint8_t> pending_;
    size_t pendingAt_ = 0;
    size_t pendingEnd_ = 0;
};
