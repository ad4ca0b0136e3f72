#pragma once
// The listening socket of a benchmark's echo peer: bound to an ephemeral loopback port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// Returns the socket and sets `port` to the port it listens on.
inline int listenOnLoopback(uint16_t& port, int socketFlags = 0) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | socketFlags, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where);
    ::listen(listener, 1);
    socklen_t length = sizeof where;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
    port = ntohs(where.sin_port);
    return listener;
}
