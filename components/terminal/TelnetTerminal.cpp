#include "components/terminal/TelnetTerminal.h"

#include "framework/component/DebugAdaptorTargetInfo.h"
#include "framework/component/Banner.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

// --- Launching a client ---

TerminalLauncher::~TerminalLauncher() = default;

namespace {

class HostLauncher : public TerminalLauncher {
public:
    // Detached in a session of its own; the intermediate child is reaped at once and the
    // client itself is inherited by init, so nothing is left behind as a zombie.
    void launch(const std::vector<std::string>& argv) override {
        if (argv.empty())
            return;
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            if (fork() == 0) {
                const int null = open("/dev/null", O_RDONLY);
                if (null >= 0)
                    dup2(null, 0);
                execvp(args[0], args.data());
                _exit(127);
            }
            _exit(0);
        }
        if (child > 0) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
};

std::atomic<TerminalLauncher*> currentLauncher{nullptr};

TerminalLauncher& launcher() {
    TerminalLauncher* chosen = currentLauncher.load();
    return chosen ? *chosen : hostTerminalLauncher();
}

void replaceFirst(std::string& text, const std::string& key, const std::string& value) {
    const size_t at = text.find(key);
    if (at != std::string::npos)
        text.replace(at, key.size(), value);
}

} // namespace

TerminalLauncher& hostTerminalLauncher() {
    static HostLauncher host;
    return host;
}

void setTerminalLauncher(TerminalLauncher* launcher) { currentLauncher.store(launcher); }

// --- Telnet byte handling ---

namespace telnet {

size_t ReceiveFilter::filter(uint8_t* buffer, size_t length) {
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = buffer[i];
        switch (state_) {
        case Data:
            if (byte == IAC)
                state_ = Command;
            else
                buffer[kept++] = byte;
            break;
        case Command:
            if (byte == IAC) {
                buffer[kept++] = IAC;
                state_ = Data;
            } else if (byte >= WILL && byte <= DONT) {
                state_ = Option;
            } else if (byte == SB) {
                state_ = Sub;
            } else {
                state_ = Data;  // a two-byte command (NOP, GA, BRK, ...)
            }
            break;
        case Option:
            state_ = Data;
            break;
        case Sub:
            if (byte == IAC)
                state_ = SubCommand;
            break;
        case SubCommand:
            state_ = byte == SE ? Data : Sub;
            break;
        }
    }
    return kept;
}

size_t escapeTransmit(const uint8_t* buffer, size_t length, uint8_t* out) {
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        out[n++] = buffer[i];
        if (buffer[i] == IAC)
            out[n++] = IAC;
    }
    return n;
}

} // namespace telnet

// --- TelnetIO ---

TelnetIO::TelnetIO(SocketIO* socketIO, TelnetTerminal* terminal) : socketIO_(socketIO), terminal_(terminal) {
    socketIO_->setEventHandler(this);
}

TelnetIO::~TelnetIO() {
    if (socketIO_)
        socketIO_->setEventHandler(nullptr);
}

void TelnetIO::negotiate(int socket, uint8_t command, uint8_t option) {
    const uint8_t request[3] = {telnet::IAC, command, option};
    if (::send(socket, request, 3, MSG_NOSIGNAL) != 3)
        return;
    if (!socketIO_->waitReadable(socket, 2000))
        return;
    // The answer is consumed whatever it says: a wrong or missing one changes nothing.
    uint8_t answer[3];
    [[maybe_unused]] ssize_t got = ::recv(socket, answer, sizeof(answer), MSG_DONTWAIT);
}

void TelnetIO::connected(int socket) {
    receiveFilter_.restart();
    if (telnetMode) {
        negotiate(socket, telnet::DO, telnet::kSuppressGoAhead);
        negotiate(socket, telnet::WILL, telnet::kSuppressGoAhead);
        negotiate(socket, telnet::DO, telnet::kBinary);
        negotiate(socket, telnet::WILL, telnet::kBinary);
        negotiate(socket, telnet::WILL, telnet::kEcho);
    }
    terminal_->setCtsFlowControl(true);
}

size_t TelnetIO::filterReceived(uint8_t* buffer, size_t length) {
    return telnetMode ? receiveFilter_.filter(buffer, length) : length;
}

size_t TelnetIO::filterTransmit(const uint8_t* buffer, size_t length, uint8_t* out) {
    if (telnetMode)
        return telnet::escapeTransmit(buffer, length, out);
    return SocketIO::EventHandler::filterTransmit(buffer, length, out);
}

// --- Debug view ---

TelnetTerminal_Dovi::TelnetTerminal_Dovi(TelnetTerminal& terminal, zt::SimulationContext* context)
    : qz::DoviInterface(terminal.getInstanceName(), context) {
    setTargetName("TelnetTerminal");
    setTargetVersion(zt::versionText().c_str());
    beginRegisterGroup("Default", {&terminal, &readPort}, {&terminal, &refuseWrite}, false);
    addRegister("Port", 1, 16, "Telnet TCP Port Number", 1, 0);
}

int32_t TelnetTerminal_Dovi::readPort(void* object, int32_t, void* buffer, size_t capacity, bool) {
    const uint16_t port = static_cast<TelnetTerminal*>(object)->getPort();
    const uint8_t bytes[2] = {uint8_t(port & 0xFF), uint8_t(port >> 8)};
    std::memset(buffer, 0, capacity);
    std::memcpy(buffer, bytes, capacity < 2 ? capacity : 2);
    return vuruvi::DOVI_STATUS_OK;
}

int32_t TelnetTerminal_Dovi::refuseWrite(void*, int32_t, const void*, size_t, bool) {
    return vuruvi::DOVI_STATUS_ArgNotSupported;
}

// --- The terminal ---

TelnetTerminal::TelnetTerminal(const std::string& instanceName, zt::SimulationContext* context,
                               const zt::Params& given)
    : RawTerminal(instanceName, context) {
    zt::Params params = given;
    handler_ = std::make_unique<TelnetIO>(&socketIO(), this);
    std::string mode = "telnet";
    params["mode"].get(mode);
    telnetMode_ = mode == "telnet";
    unsigned long long port = 5000;
    params["start_port"].get(port);
    socketIO().setPort(uint32_t(port));
    params["terminal_command"].get(terminalCommand_);
    bool quiet = false;
    params["quiet"].get(quiet);
    setQuiet(quiet);
    handler_->telnetMode = telnetMode_;
    params["start_telnet"].get(startTelnet_);
    if (startTelnet_)
        setCtsFlowControl(true);
    startSocketThread();

    dovi_ = std::make_unique<TelnetTerminal_Dovi>(*this, context);
    dovi_->markSetupComplete();
    registerDoviInterface("", dovi_.get());
    controlPort().populateDoviMap.bind<&zt::Component::populateDoviMap>(this);
}

TelnetTerminal::~TelnetTerminal() {
    // The thread uses the handler: it ends before anything goes.
    stopSocketThread();
    handler_.reset();
    unregisterDoviInterface("");
    dovi_.reset();
}

void TelnetTerminal::transmitByte(uint16_t value) {
    useLine();
    RawTerminal::transmitByte(value);
}

uint16_t TelnetTerminal::receiveByte() {
    useLine();
    return RawTerminal::receiveByte();
}

std::vector<std::string> TelnetTerminal::launchCommand() const {
    const std::string port = std::to_string(getPort());
    if (terminalCommand_.find("%port") != std::string::npos) {
        std::string command = terminalCommand_;
        replaceFirst(command, "%port", port);
        replaceFirst(command, "%title", getName());
        // Split like a shell would, but nothing in it is run as a command of its own.
        std::vector<std::string> argv;
        wordexp_t words{};
        if (wordexp(command.c_str(), &words, WRDE_NOCMD) == 0) {
            for (size_t i = 0; i < words.we_wordc; ++i)
                argv.emplace_back(words.we_wordv[i]);
            wordfree(&words);
        }
        return argv;
    }
    return {"xterm", "-T", getName(), "-e", "telnet", "127.0.0.1", port};
}

void TelnetTerminal::launchTerminal() {
    if (!launchAttempted_) {
        launchAttempted_ = true;
        if (isConnected() || !startTelnet_)
            return;
        // The socket thread binds within moments of construction; a client told port 0 would
        // connect nowhere, so wait a little and otherwise launch once the port is known.
        for (int i = 0; i < 100 && getPort() == 0 && !socketIO().stopRequested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (getPort() == 0) {
            launchWhenBound_ = true;
            return;
        }
    } else {
        if (getPort() == 0)
            return;
        launchWhenBound_ = false;
        if (isConnected())
            return;
    }
    const std::vector<std::string> argv = launchCommand();
    if (argv.empty()) {
        if (!isQuiet())
            std::fprintf(stderr, "%s: warning: terminal_command \"%s\" cannot be read as a command line\n",
                         getName().c_str(), terminalCommand_.c_str());
        return;
    }
    launcher().launch(argv);
}

// --- Factory ---

namespace {

class TelnetTerminalTargetInfo : public BasicTargetInfo {
protected:
    void describe() override {
        setTarget("TelnetTerminal", "Telnet terminal interface", "");
        category = "Target";
        addStringParameter("mode", "telnet", false, "Terminal initialisation mode");
        addBoolParameter("start_telnet", true, false, "Start telnet if nothing connected");
        addIntParameter("start_port", 0, 0xFFFFFFFF, 5000, false, "Telnet TCP Port Number");
        addBoolParameter("quiet", false, false, "Avoid output on stdout/stderr");
        addStringParameter("terminal_command", "", false,
                           "Commandline to launch a terminal application and connect to the opened TCP port. Keywords "
                           "%port and %title will be replaced with the opened port number and component name "
                           "respectively. An empty string (default behaviour) will launch xterm (Linux) or telnet.exe "
                           "(Windows)");
    }
};

} // namespace

zt::ComponentBase* TelnetTerminal_Factory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                       const zt::Params& params) {
    return new TelnetTerminal(instanceName, context, params);
}

void TelnetTerminal_Factory::buildTargetInfos() {
    static TelnetTerminalTargetInfo info;
    static std::once_flag built;
    static const TargetEntry* entry = nullptr;
    std::call_once(built, [] { entry = &info.getTargetInfo(); });
    addTargetInfo(*entry, "");
}

zt::ComponentFactory* createTelnetTerminalFactory() { return new TelnetTerminal_Factory(); }
