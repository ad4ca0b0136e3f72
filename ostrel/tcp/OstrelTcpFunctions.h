#pragma once
// Instance 0's TCP server functions (tcpServer_start, tcpServer_stop, tcpServer_getPort), installed
// on every global instance made after installOstrelTcp().

namespace ostrel::r0main {
class OstrelGlobalInstance;
}

namespace ostrel::impl {

void installOstrelTcp();
// The global instance made last with the functions installed, null once it is gone: the engine
// services reach instance 0 through it before the engine is complete.
r0main::OstrelGlobalInstance* latestOstrelTcpGlobalInstance();

} // namespace ostrel::impl
