// A small platform built from what the framework offers so far: components with ports wired
// together, calls passing between them, a control call reaching the whole tree, and a
// miswired port pair reported by a child process.
#include "framework/component/Component.h"
#include "framework/component/StandardPorts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Every part of the demo platform reports when the control call "init" reaches it.
class Part : public zt::Component {
public:
    explicit Part(const std::string& name) : zt::Component(name, nullptr) {
        controlPort().init.bind<&Part::init>(this);
    }

private:
    void init() { std::cout << "  init " << getInstanceName() << "\n"; }
};

// Answers power requests and raises its interrupt when woken.
class PowerUnit : public Part {
public:
    explicit PowerUnit(const std::string& name) : Part(name) {
        pchannel.prequest.bind<&PowerUnit::request>(this);
        publishPort("pchannel", pchannel);
        publishPort("irq", irq);
    }
    zt::PChannel pchannel;
    zt::Signal irq;

private:
    zt::PChannel::presp_t request(uint32_t state) {
        infoStream << "power request for state " << state << std::flush;
        irq.setValue(zt::Signal::Set);
        return zt::PChannel::presp_t(state == 0 ? 1 : 0);
    }
};

// Drives the power unit and listens to its interrupt.
class Controller : public Part {
public:
    explicit Controller(const std::string& name) : Part(name) {
        irq.setValue.bind<&Controller::interrupt>(this);
        publishPort("pchannel", pchannel);
        publishPort("irq", irq);
    }
    zt::PChannel pchannel;
    zt::Signal irq;

private:
    void interrupt(zt::Signal::State state) {
        std::cout << "  " << getInstanceName() << " sees irq " << (state == zt::Signal::Set ? "Set" : "Clear")
                  << "\n";
    }
};

// The top component builds and wires its children, as a composite does.
class Board : public Part {
public:
    explicit Board(const std::string& name) : Part(name) {
        auto power = std::make_unique<PowerUnit>(makeChildName("power"));
        auto controller = std::make_unique<Controller>(makeChildName("controller"));
        controller->findPort("pchannel").connectPeer(power->findPort("pchannel"));
        controller->findPort("irq").connectPeer(power->findPort("irq"));
        this->controller = controller.get();
        addSubcomponent(std::move(controller));
        addSubcomponent(std::move(power));
    }
    Controller* controller;
};

// Stands where the simulation engine will: it drives the top "$control" port and hears messages.
struct EngineSide {
    zt::ZTControlProtocol control;
    EngineSide() { control.message.bind<&EngineSide::message>(this); }
    void message(const std::string& text, int32_t severity) {
        std::cout << "  engine got message (severity " << severity << "): " << text << "\n";
    }
};

struct PortA : zt::Port {
    zt::SlaveConnector<void()> tick{this, "tick"};
};
struct PortB : zt::Port {
    zt::MasterConnector<void()> tick{this, "tick"};
};

// A miswired pair ends the process, so it runs in a child whose output and exit code we show.
void showMiswiredPair() {
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        return;
    }
    std::cout.flush();
    pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return;
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        zt::Component device("board:device", nullptr), host("board:host", nullptr);
        PortA a;
        PortB b;
        device.publishPort("bus", a);
        host.publishPort("bus", b);
        a.connect(b);
        std::_Exit(0);
    }
    close(out[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::cout << "child reported:\n" << report;
    if (WIFEXITED(status))
        std::cout << "child exit code: " << WEXITSTATUS(status) << "\n";
}

} // namespace

int main() {
    std::cout << "Tovo4_RD_Halvard component framework demo\n\n";
    EngineSide engine;
    Board board("board");
    engine.control.connect(board.findPort("$control"));

    std::cout << "control call 'init' reaches the whole tree (own first, then children in order):\n";
    engine.control.init();

    std::cout << "\ncontroller asks the power unit for state 0 over its P-channel:\n";
    uint32_t answer = board.controller->pchannel.prequest(0);
    std::cout << "  answer " << answer << "\n";

    std::cout << "\na control call nobody implements is skipped:\n";
    std::cout << "  step is " << (engine.control.step.isBound() ? "bound" : "unbound") << "\n";

    std::cout << "\nconnecting a slave behaviour to a master behaviour:\n";
    showMiswiredPair();
    return 0;
}
