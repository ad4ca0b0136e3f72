// The command-line host of the platform library: loads it, instantiates its simulation with
// the parameters given as -C INSTANCE.PARAMETER=VALUE, runs it until a limit or a stop, and
// releases it.
#include "host/HostSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: tovo-host [--library PATH] [-C INSTANCE.PARAMETER=VALUE]... [--run-time SECONDS] [--list-params] [-V]\n"
    "  --library PATH    the platform library (default: " TOVO_DEFAULT_LIBRARY ")\n"
    "  -C NAME=VALUE     set a platform parameter before instantiation (repeatable)\n"
    "  --run-time S      stop after S seconds of wall-clock time (default: run until the simulation ends; Ctrl-C\n"
    "                    stops it and exits with status 130)\n"
    "  --list-params     list the platform's parameters with type, default and range, and exit\n"
    "  -V, --verbose     also show SystemC's banner and its notice that the run stopped\n"
    "  --OPTION [VALUE]  any start-up option of the library's engine, e.g. --list-instances, --list-memory,\n"
    "                    --dump [INST=]FILE@[MEMSPACE:]ADDRESS,SIZE, --plugin FILE, --stat, --timelimit S,\n"
    "                    --script PORT=FILE (a scripted bus master on a bus-slave port, e.g. board.devud_s)\n"
    "exit status: 0 ran and ended, 1 the run failed (the errors say why), 2 bad command line, 130 Ctrl-C\n";

struct Options {
    std::string library = TOVO_DEFAULT_LIBRARY;
    std::vector<host::Setting> settings;
    double runTime = -1;
    bool listParameters = false;
    bool verbose = false;
    // Left for the library's engine, which alone knows which of them take a value.
    std::vector<std::string> engineArguments;
};

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string& value) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--library") {
            if (!next(options.library))
                return false;
        } else if (arg == "-C" || arg.compare(0, 2, "-C") == 0) {
            if (arg == "-C" ? !next(value) : (value = arg.substr(2), false))
                return false;
            host::Setting setting;
            if (!host::parseSetting(value, setting)) {
                error = "-C wants INSTANCE.PARAMETER=VALUE, not '" + value + "'";
                return false;
            }
            options.settings.push_back(setting);
        } else if (arg == "--run-time") {
            if (!next(value))
                return false;
            char* end = nullptr;
            options.runTime = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || options.runTime < 0) {
                error = "--run-time wants a number of seconds, not '" + value + "'";
                return false;
            }
        } else if (arg == "--list-params") {
            options.listParameters = true;
        } else if (arg == "-V" || arg == "--verbose") {
            // The engine shows the kernel's notices; SystemC's banner is asked for before loading.
            options.verbose = true;
            options.engineArguments.push_back("--verbose");
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            options.engineArguments.push_back(arg);
        }
    }
    return true;
}

// "--name value", "--name=value", "--name" for an option without value, or the short form
// "-x value".
bool applyEngineOptions(const host::Library& library, const std::vector<std::string>& arguments, std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const bool shortForm = arg.size() == 2 && arg[0] == '-' && arg[1] != '-';
        const size_t eq = shortForm ? std::string::npos : arg.find('=');
        const std::string name = shortForm ? arg.substr(1)
                               : arg.compare(0, 2, "--") == 0 ? arg.substr(2, eq == std::string::npos ? eq : eq - 2)
                                                              : std::string();
        const int takesValue = name.empty() ? -1 : library.engineOptionArgument(name);
        if (takesValue < 0) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (takesValue) {
            if (i + 1 >= arguments.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = arguments[++i];
        }
        if (!library.applyEngineOption(name, value, error))
            return false;
    }
    return true;
}

// Why the run ended, the first reason winning, and whether the simulation still holds its
// targets: once it has told the host it ended, it releases them, so the host calls a target
// only under the lock that the end notification takes.
class RunState {
public:
    void end(const char* reason) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            if (!reason_)
                reason_ = reason;
        }
        changed_.notify_all();
    }
    // Calls `use` unless the simulation has ended; false when it has.
    template <class Use>
    bool whileAlive(Use use) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_)
            return false;
        use();
        return true;
    }
    // Negative seconds: no limit. The signal handler cannot notify, so the wait polls for it.
    const char* waitFor(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds < 0 ? 0 : seconds);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!reason_ && !interrupted_) {
            if (seconds >= 0 && std::chrono::steady_clock::now() >= deadline) {
                reason_ = "run-time limit reached";
                break;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (!reason_)
            reason_ = "interrupted";
        return reason_;
    }
    static inline volatile std::sig_atomic_t interrupted_ = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    const char* reason_ = nullptr;
};

RunState runState;

class SimulationEvents : public host::HostInterface<vuruvi::DoviSimulationCallback> {
public:
    void simMessage(const char* message) override { std::cout << "simulation: " << message << std::endl; }
    void simShutdown() override { runState.end("the simulation ended"); }
    void simKilled() override { runState.end("the simulation was killed"); }
};

// Errors the platform reports: refused parameter values (code 11) while instantiating, and
// errors of its components at any time, which make the run fail.
class PlatformErrors : public host::HostInterface<vuruvi::DoviErrorCallback> {
public:
    static constexpr int32_t kParameterError = 11;
    void Error(uint32_t severity, int32_t code, uint32_t parameterId, const char* message) override {
        std::cerr << "error from the platform (severity " << severity << ", code " << code << ", parameter "
                  << parameterId << "): " << message << std::endl;
        if (code == kParameterError)
            ++refusedParameters;
        else if (severity >= vuruvi::DOVIFACT_SEVERITY_ERROR)
            ++errors;
    }
    std::atomic<int> refusedParameters{0};
    std::atomic<int> errors{0};
};

constexpr int kInterruptedStatus = 128 + SIGINT;

// Every way out releases the broker, which ends the simulation and its thread.
struct BrokerRelease {
    vuruvi::DoviBroker* broker;
    void now() {
        if (broker)
            broker->Release();
        broker = nullptr;
    }
    ~BrokerRelease() { now(); }
};

int runBroker(const Options& options, const host::Library& library, vuruvi::DoviBroker* broker,
              BrokerRelease& release, SimulationEvents& events, PlatformErrors& errors) {
    std::string error;
    if (!applyEngineOptions(library, options.engineArguments, error)) {
        std::cerr << "error: " << error << std::endl;
        return 2;
    }

    vuruvi::DoviSimulationFactory* factory = host::firstFactory(*broker);
    if (!factory) {
        std::cerr << "error: the library offers no simulation" << std::endl;
        return 1;
    }
    const std::vector<vuruvi::DoviParameterInfo_t> infos = host::parameterInfos(*factory);
    if (options.listParameters) {
        for (const std::string& line : host::describeParameters(infos))
            std::cout << line << "\n";
        std::cout.flush();
        return 0;
    }
    std::vector<vuruvi::DoviParameterValue_t> values;
    if (!host::buildParameterValues(infos, options.settings, values, error)) {
        std::cerr << "error: " << error << std::endl;
        return 2;
    }

    vuruvi::DoviSimulation* simulation = factory->Instantiate(values.data(), &errors, &events, nullptr);
    if (!simulation) {
        std::cerr << "error: " << factory->GetName() << " failed to instantiate" << std::endl;
        return 1;
    }
    if (errors.refusedParameters) {
        std::cerr << "error: the platform refused " << errors.refusedParameters << " parameter value(s)" << std::endl;
        return 2;
    }
    const std::vector<vuruvi::DoviTargetInfo_t> targets = host::targetInfos(*simulation);
    std::cout << "instantiated " << factory->GetName() << " with " << options.settings.size()
              << " parameter(s) set; debug targets:" << std::endl;
    for (const auto& target : targets)
        std::cout << "  " << target.instanceName << " (" << target.targetName << ")" << std::endl;
    bool running = false;
    // A run that ended already (a failed start) has released its targets: nothing left to run.
    const bool alive = runState.whileAlive([&] {
        vuruvi::Dovi* control = targets.empty() ? nullptr : simulation->GetTarget(targets.front().id);
        running = control && control->DoviExecContinue() == vuruvi::DOVI_STATUS_OK;
    });
    if (alive && !running) {
        std::cerr << "error: the simulation cannot be run" << std::endl;
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const char* reason = runState.waitFor(options.runTime);
    // Releasing the broker stops a running simulation; the targets are not touched again.
    release.now();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("ran for %.3f s of wall-clock time; stopped: %s\n", seconds, reason);
    std::fflush(stdout);
    return RunState::interrupted_ ? kInterruptedStatus : 0;
}


int run(const Options& options) {
    if (options.verbose)
        setenv("SC_COPYRIGHT_MESSAGE", "ENABLE", 1);
    host::Library library(options.library);
    std::cout << "loaded " << options.library << ", top component " << library.topComponentName() << std::endl;
    // The callback objects outlive the broker: its release ends the simulation thread, which
    // may still be telling them that the run ended.
    SimulationEvents events;
    PlatformErrors errors;
    vuruvi::DoviBroker* broker = library.createBroker();
    if (!broker) {
        std::cerr << "error: the library did not create its broker" << std::endl;
        return 1;
    }
    BrokerRelease release{broker};
    int status = runBroker(options, library, broker, release, events, errors);
    release.now();
    // However the run went, what made it fail is said, and fails it.
    const std::vector<std::string> failures = library.runFailures();
    for (const std::string& failure : failures)
        std::cerr << "error: " << failure << std::endl;
    if (errors.errors)
        std::cerr << "error: the platform reported " << errors.errors << " error(s)" << std::endl;
    if (status == 0 && (!failures.empty() || errors.errors))
        status = 1;
    return status;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::cerr << "error: " << error << "\n" << kUsage;
        return 2;
    }
    // A second Ctrl-C ends a shutdown that does not end by itself.
    std::signal(SIGINT, [](int) {
        RunState::interrupted_ = 1;
        std::signal(SIGINT, SIG_DFL);
    });
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << std::endl;
        return 1;
    }
}
