#include "debug/server/CommLog.h"

#include "framework/component/EnvironmentVariables.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace dovicomm {

namespace {

using S = Stream;

const LineRow kLines[] = {
    {Line::SocketLayerFailed, "WSAStartup failed!", S::Error, 0},
    {Line::ConnServerInitialized, "ConnServer initialized successfully", S::Information, 2},
    {Line::CreateListenerFailed,
     "conn = TCPIPConnection::createListener(m_listenAddress, m_startPort, m_endPort) failed", S::Error, 0},
    {Line::ServerListening, "Server listening on port = %d", S::Information, 2},
    {Line::ReceiverInitializeFailed, "m_ipcReceiver->initialize(conn) failed", S::Error, 0},
    {Line::ReceiverStartFailed, "m_ipcReceiver->start() failed", S::Error, 0},
    {Line::ConnServerStarted, "ConnServer started successfully", S::Information, 2},
    {Line::ReceiverStopFailed, "m_ipcReceiver->stop() failed", S::Error, 0},
    {Line::ConnServerStopped, "ConnServer stopped", S::Information, 2},
    {Line::ConnServerNotRunning, "ConnServer wasn't running", S::Information, 2},
    {Line::AllocatingSocketFailed, "Allocating socket failed!", S::Error, 0},
    {Line::NoDelayFailed, "Could not setsockopt(NO_DELAY)", S::Error, 0},
    {Line::ReceiveTimeoutFailed, "Could not setsockopt(SO_RCVTIMEO)", S::Error, 0},
    // Shown at every level: otherwise a mistyped listen address reads as a port that is taken.
    {Line::ResolveFailed, "Could not resolve address of host: %s", S::Error, 0},
    {Line::BindFailed, "Binding socket failed", S::Error, 0},
    {Line::ListenFailed, "listen on socket failed", S::Error, 0},
    {Line::NoPortInRange, "Failed to connect to any port in range", S::Error, 0},
    {Line::AcceptFailed, "accept on socket failed", S::Error, 0},
    {Line::ConnectResolveFailed, "getInetAddress(server.c_str(), source_sin.sin_addr.s_addr) failed", S::Error, 0},
    {Line::SendWouldBlock, "send OperationWouldBlock error", S::Error, 0},
    {Line::SendError, "error during send, %d", S::Error, 1},
    {Line::SendZero, "rawSend sz=0, wait before retrying\n", S::Error, 0},
    {Line::ReceiveFailed, "recv on connection failed, %d", S::Error, 1},
    {Line::ReceiveClosed, "recv returned 0 size, client closed gracefully", S::Information, 2},
    {Line::InitFailed, "init() failed", S::Error, 0},
    {Line::ChannelLockFailed, "m_rwlockChannels.create(NULL, true) failed", S::Error, 0},
    {Line::ConnectSemaphoreFailed, "m_semConnect.create(NULL, true, 0, 1) failed", S::Error, 0},
    {Line::ConnectSemaphoreReleaseFailed, "m_semConnect.release() failed", S::Error, 0},
    {Line::WaitingForConnection, "Before semaphore acquire, waiting for connection", S::Information, 2},
    {Line::ConnectionAdded, "Acquired semaphore, new connection added", S::Information, 2},
    {Line::BeforeSelect, "Before select on all sockets", S::Information, 2},
    {Line::ShutdownDetected, "After select, shutdown detected exiting loop", S::Information, 2},
    {Line::SelectFailed, "select failed!", S::Information, 2},
    {Line::AfterSelect, "After select, received signal on socket(s)", S::Information, 2},
    {Line::ListenerSignalled, "Received signal on listener socket", S::Information, 2},
    {Line::RefusingClient, "Refusing new client connection attempt due to connection limit, Channel ID = %d",
     S::Information, 2},
    {Line::ClientConnected, "New client connected, Channel ID = %d", S::Information, 2},
    {Line::SocketException, "Exception Received on socket, channel id: %d", S::Error, 1},
    {Line::ClientDisconnected, "Client Disconnected, channel id = %d", S::Information, 2},
    {Line::DataReceived, "Received data on Channel ID = %d", S::Information, 2},
    {Line::SendingData, "Sending data size %d on channel %d", S::Information, 2},
    {Line::DisconnectingChannel, "Disconnecting channel id = %d", S::Information, 2},
    {Line::SemaphoreCreateFailed, "Failed to create semaphore: %s", S::Error, 1},
    {Line::SemaphoreOpenFailed, "Failed to open semaphore: %s", S::Error, 1},
    {Line::CondTimeout, "cond timeout\n", S::Error, 0},
    {Line::OutOfSequence, "DoviServer error:  Discard out-of-sequence response message %d %d\n", S::Error, 1},
    {Line::FrameRefused, "Refusing message of length %d: at most %d bytes are taken", S::Error, 0},
    {Line::SendTimedOut, "send timed out, dropping the connection", S::Error, 0},
    {Line::SendTimeoutFailed, "Could not setsockopt(SO_SNDTIMEO)", S::Error, 0},
    {Line::WakeDescriptorFailed, "Could not create the receiver's wake descriptor", S::Error, 0},
};

int g_level = 0;

std::mutex& logLock() {
    static std::mutex& lock = *new std::mutex;  // lines may be written from static destructors
    return lock;
}

} // namespace

const LineRow& row(Line line) {
    const LineRow& r = kLines[static_cast<int>(line)];
    return r;
}

static_assert(sizeof(kLines) / sizeof(kLines[0]) == static_cast<size_t>(Line::WakeDescriptorFailed) + 1,
              "one row per line");

int level() { return g_level; }
void setLevel(int level) { g_level = level; }

void setLevelFromEnvironment() {
    std::string text;
    if (!QZEnvironmentVariables::try_get_env("DOVI_COMM_LOG", text))
        return;
    const int value = std::atoi(text.c_str());
    if (value >= 0 && value <= 3)
        g_level = value;
}

void write(Line line, ...) {
    const int error = errno;
    const LineRow& r = row(line);
    if (g_level < r.minimumLevel)
        return;
    char text[500];
    va_list args;
    va_start(args, line);
    std::vsnprintf(text, sizeof text, r.text, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(logLock());
    if (r.stream == Stream::Error) {
        std::fprintf(stderr, "server:DoviComm: %s, GetLastError = %u\n", text, static_cast<unsigned>(error));
    } else {
        std::fprintf(stdout, "server:DoviComm: %s\n", text);
        std::fflush(stdout);
    }
}

bool getEnv(const char* prefix, const char* name, std::string& value) {
    const std::string variable = std::string(prefix) + "_" + name;
    return QZEnvironmentVariables::try_get_env(variable.c_str(), value);
}

bool getEnvInt(const char* prefix, const char* name, int& value, int defaultValue) {
    value = defaultValue;
    std::string text;
    if (!getEnv(prefix, name, text))
        return false;
    value = std::atoi(text.c_str());
    return true;
}

} // namespace dovicomm
