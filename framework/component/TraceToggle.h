#pragma once
// Switching trace units on and off at lines of the simulated software's text output. A
// configuration of JSON profiles names start and stop tokens and the units they toggle; the
// owner (a UART) hands every completed output line to onLine.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/component/ComponentFactory.h"
#include "framework/component/JSONValue.h"
#include "vuruvi/CAInterface.h"

// A toggle unit of a trace plug-in. Each unit counts its own enables and disables, so several
// profiles may share one.
class ToggleZubInterface : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "ToggleZubInterface"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }

    virtual void enable() = 0;
    virtual void disable() = 0;
};

class ToggleInterface {
public:
    enum Method : int32_t { kExact = 0, kSubstring = 1 };

    struct Profile {
        std::string startToken;
        std::string stopToken;
        std::vector<ToggleZubInterface*> units;  // not owned
        int32_t startMethod = kExact;
        int32_t stopMethod = kExact;
        bool active = true;
    };

    // Collects, in registry order, the units of every component registered under a name that
    // begins with "ToggleZubInterface".
    class ToggleZubVisitor : public zt::ComponentRegistry::ComponentListVisitor {
    public:
        std::vector<ToggleZubInterface*> units;
        void visit(const char* name, vuruvi::CAInterface* component) override;
    };

    // Reads the profiles and sets each unit to its initial state. Problems never stop the
    // configuration: they are returned as {warnings, errors} and the faulty part is skipped;
    // after the first error no further unit or profile is accepted.
    std::pair<std::string, std::string> configure(const std::string& json, zt::ComponentRegistry* registry);
    // One completed output line, without control characters.
    void onLine(const std::string& line);
    static std::string help();

    const std::vector<Profile>& profiles() const { return profiles_; }

private:
    void readProfile(const zt::JSONValue& object, zt::ComponentRegistry* registry);
    bool readClause(const std::string& key, const zt::JSONValue& value, const std::string& prefix, bool& seen,
                    std::string& token, int32_t& method);
    void readUnits(const zt::JSONValue& object, const zt::JSONValue& names, zt::ComponentRegistry* registry,
                   Profile& profile, bool& named);
    ToggleZubInterface* findUnit(const std::string& name, zt::ComponentRegistry* registry);
    void typeWarning(const std::string& key, const char* expected, const zt::JSONValue& found);
    static bool matches(const std::string& line, const std::string& token, int32_t method);
    static void setUnits(Profile& profile, bool enabled);

    const std::string separator_ = "_";
    const std::string startKey_ = "start";
    const std::string stopKey_ = "stop";
    std::vector<Profile> profiles_;
    std::ostringstream warnings_;
    std::ostringstream errors_;
};

// How the owner holds its toggling: lines reach it only once a configuration left it usable.
class TraceToggleHandle {
public:
    TraceToggleHandle() : toggle_(std::make_unique<ToggleInterface>()) {}

    // Usable unless no profile was accepted and there were errors.
    std::pair<std::string, std::string> configure(const std::string& json, zt::ComponentRegistry* registry);
    void onLine(const std::string& line) {
        if (enabled_) toggle_->onLine(line);
    }
    bool enabled() const { return enabled_; }
    ToggleInterface& toggle() { return *toggle_; }

private:
    std::unique_ptr<ToggleInterface> toggle_;
    bool enabled_ = false;
};
