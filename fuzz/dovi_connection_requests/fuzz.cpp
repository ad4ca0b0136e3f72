// What a client sends on its channel before and after binding it: the first byte picks the
// channel's state (0 unbound, else bound), the next four its announced version, the rest is the
// message. Unbound messages go through the connection server to the bind and the connection-level
// requests; bound ones through the connection callback to the channel's request server.
#include "debug/server/CommLog.h"
#include "debug/server/ConnServer.h"
#include "debug/server/DVRegistry.h"
#include "vuruvi/Dovi.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

class Channel : public vuruvi::IChannel {
public:
    uint32_t getPeerVersion() override { return version; }
    void setPeerVersion(uint32_t v) override { version = v; }
    vuruvi::IRequestServer* getRequestServer() override { return server; }
    void setRequestServer(vuruvi::IRequestServer* s) override { server = s; }
    bool send(MessageBlock block) override {
        for (int32_t i = 0; i < block.length; ++i)
            checksum += block.bytes[i];
        return true;
    }
    bool sendResponse(MessageBlock block) override { return send(block); }
    bool isValid() override { return true; }
    void disconnect() override {}

    uint32_t version = 0;
    vuruvi::IRequestServer* server = nullptr;
    size_t checksum = 0;
};

class Wrapper : public vuruvi::DoviWrapperHostInterface {
public:
    void attachServer(vuruvi::DoviServer*) override {}
    vuruvi::Dovi* getDovi() override { return &target; }
    vuruvi::DoviReturn_t addRef(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    vuruvi::DoviReturn_t release(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    void released() override {}
    void setPeerVersion(uint32_t) override {}
    vuruvi::DoviReturn_t setApplication(const char*) override { return vuruvi::DOVI_STATUS_OK; }
    void consoleOutput(const char*) override {}
    void readConsoleInput(uint32_t, uint32_t, uint32_t* count, char*) override { *count = 0; }
    vuruvi::DoviAllUnsupported target;
};

class Host : public vuruvi::DoviHostInterface {
public:
    void simulationSelected() override {}
    void shutdownRequested(bool) override {}
    void dispatchRequest(vuruvi::ChannelMessage request, vuruvi::DoviCallReceiver* receiver) override {
        receiver->handleRequest(request);
    }
    void getTargetInfo(const vuruvi::ServerTargetEntry& entry, vuruvi::DoviTargetInfo_t* info) override {
        *info = vuruvi::DoviTargetInfo_t(0, entry.targetName.c_str(), entry.instanceName.c_str(), "1.0", "d", "t", 0,
                                         false, 0, "s", 0, "sd", false);
    }
};

// The server as the registry builds it, without its listener.
struct Server {
    Server() {
        registry->setHostInterface(&host);
        registry->addTarget("memory", &memory, "TestMemory");
        registry->addTarget(std::string(80, 'x'), &other, "Long");
        requests.process().addTargetEntry({"TestMemory", "memory", "6666"});
        requests.process().addTargetEntry({"Long", std::string(80, 'x'), "6666"});
        vuruvi::DoviConnServer::setProcessInstance(&requests);
        connections->initialize("127.0.0.1", 0, 0, &callback);
        connections->registerServer("memory", &target);
    }
    vuruvi::DVRegistry* registry = vuruvi::getDefaultDVRegistry();
    Host host;
    Wrapper memory, other;
    vuruvi::ServerProcessInfo process;
    vuruvi::DoviConnServer requests{&process};
    DoviWireCodec codec;
    vuruvi::DoviCallSender sender{0, &codec, 0};
    vuruvi::DoviCallReceiver receiver;
    vuruvi::DoviFrontEndCallReceiver frontEnd{&receiver};
    vuruvi::DoviConnectionCB callback{&codec, &sender, &frontEnd, true};
    vuruvi::DoviServer target{&receiver, &sender};
    vuruvi::ConnServer* connections = vuruvi::ConnServer::getInstance();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server& server = *new Server;
    if (size < 5)
        return 0;
    dovicomm::setLevel(-1);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    Channel channel;
    channel.version = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
    if (data[0])
        channel.server = &server.target;
    MessageBuffer message(data + 5, static_cast<int32_t>(size - 5), false);
    server.connections->receiveMessage(&channel, message);
    return channel.checksum == static_cast<size_t>(-1);
}
