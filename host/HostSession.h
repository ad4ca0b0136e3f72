#pragma once
// What every host of the platform library does: load it with dlopen, create the broker, find
// the one simulation factory and its parameters, turn "INSTANCE.PARAMETER=VALUE" settings into
// parameter values, and find targets of the instantiated simulation by instance name.

#include "vuruvi/Dovi.h"
#include "vuruvi/DoviBroker.h"
#include "vuruvi/DoviParameterInfo.h"

#include <cstring>
#include <string>
#include <vector>

namespace host {

// A host-side implementation of one interface, found under its own name and the base name.
template <class Interface>
class HostInterface : public Interface {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t* actual) override {
        if (std::strcmp(name, Interface::IFNAME()) && std::strcmp(name, vuruvi::CAInterface::IFNAME()))
            return nullptr;
        if (actual)
            *actual = Interface::IFREVISION();
        return this;
    }
};

class Library {
public:
    // Throws std::runtime_error with the loader's message when the library cannot be used.
    explicit Library(const std::string& path);
    // The library stays loaded: its simulation thread and SystemC kernel live for the process.
    ~Library() = default;

    const char* topComponentName() const { return topComponentName_(); }
    // Null when the library could not start its simulation.
    vuruvi::DoviBroker* createBroker() const { return createBroker_(); }
    // The engine's start-up options, applied between createBroker and the instantiation.
    // -1 for a name the engine does not know, else whether it takes a value.
    int engineOptionArgument(const std::string& name) const;
    // False, with the reason in `error`, when the engine refuses the option.
    bool applyEngineOption(const std::string& name, const std::string& value, std::string& error) const;

    // After the run: what made it fail although it ended, one text per failure.
    std::vector<std::string> runFailures() const;

private:
    int (*runFailures_)(char*, size_t) = nullptr;
    int (*engineOptionArgument_)(const char*) = nullptr;
    int (*applyEngineOption_)(const char*, const char*, char*, size_t) = nullptr;
    vuruvi::DoviBroker* (*createBroker_)() = nullptr;
    const char* (*topComponentName_)() = nullptr;
};

// The broker's first factory, or null.
vuruvi::DoviSimulationFactory* firstFactory(vuruvi::DoviBroker& broker);
std::vector<vuruvi::DoviParameterInfo_t> parameterInfos(vuruvi::DoviSimulationFactory& factory);
std::vector<vuruvi::DoviTargetInfo_t> targetInfos(vuruvi::DoviSimulation& simulation);
// Null when no target has that instance name.
vuruvi::Dovi* findTarget(vuruvi::DoviSimulation& simulation, const std::string& instanceName);

// One line per parameter, for a user choosing values: name, type, default and range in aligned
// columns, then the description.
std::vector<std::string> describeParameters(const std::vector<vuruvi::DoviParameterInfo_t>& infos);

struct Setting {
    std::string name;
    std::string value;
};

// "NAME=VALUE"; false for text without '=' or with an empty name.
bool parseSetting(const std::string& text, Setting& setting);

// The values of `settings` for Instantiate, ended by the 0xFFFFFFFF record. An unknown name or
// a value that does not fit its parameter's type and range is refused with `error` saying why.
bool buildParameterValues(const std::vector<vuruvi::DoviParameterInfo_t>& infos, const std::vector<Setting>& settings,
                          std::vector<vuruvi::DoviParameterValue_t>& values, std::string& error);

} // namespace host
