#pragma once
// Instance 0's TCP server functions (tcpServer_start, tcpServer_stop, tcpServer_getPort), installed
// on every global instance made after installOstrelTcp().

namespace ostrel::impl {

void installOstrelTcp();

} // namespace ostrel::impl
