#pragma once
// The communication log of the Dovi server's transport and call sender: every line it can write
// is one row {text, stream, minimum level}; the level comes from DOVI_COMM_LOG (0 to 3).
// Error lines go to standard error with the errno of the failure, information lines to standard
// output. Also the settings reader of the server registry.

#include <string>

namespace dovicomm {

enum class Stream { Information, Error };

enum class Line {
    SocketLayerFailed,
    ConnServerInitialized,
    CreateListenerFailed,
    ServerListening,
    ReceiverInitializeFailed,
    ReceiverStartFailed,
    ConnServerStarted,
    ReceiverStopFailed,
    ConnServerStopped,
    ConnServerNotRunning,
    AllocatingSocketFailed,
    NoDelayFailed,
    ReceiveTimeoutFailed,
    ResolveFailed,
    BindFailed,
    ListenFailed,
    NoPortInRange,
    AcceptFailed,
    ConnectResolveFailed,
    SendWouldBlock,
    SendError,
    SendZero,
    ReceiveFailed,
    ReceiveClosed,
    InitFailed,
    ChannelLockFailed,
    ConnectSemaphoreFailed,
    ConnectSemaphoreReleaseFailed,
    WaitingForConnection,
    ConnectionAdded,
    BeforeSelect,
    ShutdownDetected,
    SelectFailed,
    AfterSelect,
    ListenerSignalled,
    RefusingClient,
    ClientConnected,
    SocketException,
    ClientDisconnected,
    DataReceived,
    SendingData,
    DisconnectingChannel,
    SemaphoreCreateFailed,
    SemaphoreOpenFailed,
    CondTimeout,
    OutOfSequence,
    FrameRefused,
    SendTimedOut,
    SendTimeoutFailed,
    WakeDescriptorFailed,
};

struct LineRow {
    Line line;
    const char* text;
    Stream stream;
    int minimumLevel;
};

// The row of a line; every Line has exactly one.
const LineRow& row(Line line);

int level();
void setLevel(int level);
// DOVI_COMM_LOG read as atoi does; 0 to 3 becomes the level, anything else leaves it.
void setLevelFromEnvironment();

// Writes the line when the level is at least its minimum; printf arguments fill its
// placeholders, the text cut to 499 characters. Lines never interleave across threads.
void write(Line line, ...);

// PREFIX_NAME from the environment; false (value untouched) when absent.
bool getEnv(const char* prefix, const char* name, std::string& value);
// `value` is `defaultValue`, then the variable read as atoi does when it exists; answers whether
// it exists.
bool getEnvInt(const char* prefix, const char* name, int& value, int defaultValue);

} // namespace dovicomm
