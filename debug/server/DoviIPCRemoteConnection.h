#pragma once
// The built-in trace plug-in "DoviIPCRemoteConnection" (type "REMOTE_CONNECTION"): when the
// simulation registers it, every Dovi target and the broker are published through the server
// registry and the TCP server starts on a loopback port range (or, with "enable_remote_dovi", on
// the configured address and port). Release shuts the server down. One instance per process
// serves; a further one says so and serves nothing.

#include "debug/server/DVRegistry.h"
#include "framework/trace/plugins/PluginInterfaces.h"
#include "vuruvi/Dovi.h"
#include "vuruvi/DoviBroker.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DoviIPCRemoteConnection {

// The call-logger seam: wraps a target in a logger named logName (the target itself where no
// logger is built). Used when ZT_ENABLE_DOVI_LOG is present. Every logger obtained is given back
// to the release hook once the plug-in is done with it: after its server and callbacks are gone.
using CallLoggerFactory = std::function<vuruvi::Dovi*(vuruvi::Dovi* target, const std::string& logName)>;
using CallLoggerRelease = std::function<void(vuruvi::Dovi* logger)>;
void setCallLoggerFactory(CallLoggerFactory factory, CallLoggerRelease release = nullptr);

class PluginFactory : public Zub::v1::PluginFactory {
public:
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    uint32_t GetNumberOfParameters() override;
    vuruvi::DoviReturn_t GetParameterInfos(vuruvi::DoviParameterInfo_t* infos) override;
    vuruvi::CAInterface* Instantiate(const char* instanceName, uint32_t count,
                                     const vuruvi::DoviParameterValue_t* values) override;
    void Release() override {}
    const char* GetType() override { return "REMOTE_CONNECTION"; }
};

// The built-in entry point: the process's one factory.
vuruvi::CAInterface* GetCAInterface();

class HostInterface : public vuruvi::DoviHostInterface {
public:
    void simulationSelected() override {}
    void shutdownRequested(bool) override {}
    void dispatchRequest(vuruvi::ChannelMessage request, vuruvi::DoviCallReceiver* receiver) override;
    void getTargetInfo(const vuruvi::ServerTargetEntry& entry, vuruvi::DoviTargetInfo_t* info) override;

    std::map<std::string, std::unique_ptr<vuruvi::DoviTargetInfo_t>> targets;
};

class DoviWrapperHostInterface : public vuruvi::DoviWrapperHostInterface {
public:
    explicit DoviWrapperHostInterface(vuruvi::Dovi* dovi) : dovi_(dovi) {}
    void attachServer(vuruvi::DoviServer*) override {}
    vuruvi::Dovi* getDovi() override { return dovi_; }
    vuruvi::DoviReturn_t addRef(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    vuruvi::DoviReturn_t release(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    void released() override {}
    void setPeerVersion(uint32_t) override {}
    vuruvi::DoviReturn_t setApplication(const char*) override { return vuruvi::DOVI_STATUS_OK; }
    void consoleOutput(const char*) override {}
    void readConsoleInput(uint32_t stream, uint32_t maximumCount, uint32_t* count, char* buffer) override;

private:
    vuruvi::Dovi* dovi_;
};

class DoviCallback : public vuruvi::DoviCallbackObj {
public:
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    uint32_t appliOpen(const char*, const char*) override { return 0; }
    void appliInput(uint32_t, uint32_t, uint32_t* actualCount, char*) override { setZero(actualCount); }
    void appliOutput(uint32_t, uint32_t, uint32_t* actualCount, const char*) override { setZero(actualCount); }
    uint32_t appliClose(uint32_t) override { return 0; }
    void doString(const char*) override {}
    void modeChange(uint32_t, uint32_t) override {}
    void reset(uint32_t) override {}
    void cycleTick() override {}
    void killInterface() override {}
    uint32_t bypass(uint32_t, const char*, uint32_t, char*) override { return 0; }
    uint32_t lookupSymbol(uint32_t, const char*, uint32_t, char*) override { return 0; }
    void refresh(uint32_t) override {}

    // The target it is registered on, or null.
    vuruvi::Dovi* target = nullptr;

private:
    static void setZero(uint32_t* count) {
        if (count)
            *count = 0;
    }
};

class Plugin : public Zub::v1::PluginInstance {
public:
    explicit Plugin(const char* instanceName) : instanceName_(instanceName ? instanceName : "") {}

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface* simulation) override;
    void Release() override;
    const char* GetName() const override { return instanceName_.c_str(); }

    void applyParameter(const vuruvi::DoviParameterValue_t& value);
    bool remoteEnabled() const { return remoteEnabled_; }
    const std::string& listenAddress() const { return listenAddress_; }
    int port() const { return port_; }
    int range() const { return range_; }
    int boundPort() const { return boundPort_; }

private:
    ~Plugin() override;
    vuruvi::DoviReturn_t fail(const std::string& message);
    vuruvi::DoviReturn_t publishTarget(vuruvi::DoviSimulation* simulation, const vuruvi::DoviTargetInfo_t& record);

    std::unique_ptr<HostInterface> hostInterface_;
    std::vector<std::unique_ptr<DoviCallback>> callbacks_;
    std::vector<std::unique_ptr<DoviWrapperHostInterface>> wrappers_;
    std::vector<vuruvi::Dovi*> callLoggers_;
    std::string instanceName_;
    bool remoteEnabled_ = false;
    std::string listenAddress_ = "127.0.0.1";
    int port_ = 31627;
    int range_ = 0;
    int boundPort_ = -1;
    bool ownsRegistry_ = false;
};

} // namespace DoviIPCRemoteConnection
