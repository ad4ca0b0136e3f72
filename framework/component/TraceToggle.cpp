#include "framework/component/TraceToggle.h"

#include <cstring>

#include "framework/component/JSONReader.h"

namespace {

using zt::JSONValue;

constexpr const char* kUnitPrefix = "ToggleZubInterface";

bool beginsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

ToggleZubInterface* toggleUnitOf(vuruvi::CAInterface* component) {
    return component ? static_cast<ToggleZubInterface*>(component->ObtainInterface(
                           ToggleZubInterface::IFNAME(), ToggleZubInterface::IFREVISION(), nullptr))
                     : nullptr;
}

}  // namespace

void ToggleInterface::ToggleZubVisitor::visit(const char* name, vuruvi::CAInterface* component) {
    if (!name || std::strncmp(name, kUnitPrefix, std::strlen(kUnitPrefix)) != 0) return;
    if (ToggleZubInterface* unit = toggleUnitOf(component)) units.push_back(unit);
}

std::pair<std::string, std::string> ToggleInterface::configure(const std::string& json, zt::ComponentRegistry* registry) {
    if (!registry) errors_ << "Component registry is a nullptr" << std::endl;

    std::istringstream in(json);
    zt::JSONStreamReader reader(in);
    JSONValue top;
    if (!reader.parse(top, false)) errors_ << reader.errorText() << std::endl;

    if (top.kind() == JSONValue::kArray) {
        for (auto it = top.beginElements(); it != top.endElements(); ++it) readProfile(*it, registry);
    } else if (top.kind() == JSONValue::kObject) {
        readProfile(top, registry);
    } else {
        warnings_ << "Top level of JSON parameter given does not start with either an array or object.\n";
    }

    // A profile waiting for its start token begins with its units off; one without starts on.
    for (Profile& profile : profiles_) {
        if (!profile.startToken.empty() && profile.active) {
            setUnits(profile, false);
            profile.active = false;
        }
    }
    return {warnings_.str(), errors_.str()};
}

void ToggleInterface::readProfile(const JSONValue& object, zt::ComponentRegistry* registry) {
    Profile profile;
    bool seenStart = false, seenStop = false, named = false;
    // An element that is not an object has no members: it ends up without tokens and is dropped.
    if (object.kind() == JSONValue::kObject) {
        for (auto it = object.beginMembers(); it != object.endMembers(); ++it) {
            const std::string& key = it->first;
            if (readClause(key, it->second, startKey_, seenStart, profile.startToken, profile.startMethod)) continue;
            if (readClause(key, it->second, stopKey_, seenStop, profile.stopToken, profile.stopMethod)) continue;
            if (key == "units")
                readUnits(object, it->second, registry, profile, named);
            else if (key != "required")
                warnings_ << "Parameter " << key
                          << " is not a valid parameter. Use the 'help' argument to see a list of valid parameters\n";
        }
    }
    if (!named && registry) {
        ToggleZubVisitor visitor;
        registry->enumerateComponents(&visitor);
        profile.units.insert(profile.units.end(), visitor.units.begin(), visitor.units.end());
    }
    if (profile.startToken.empty() && profile.stopToken.empty()) {
        warnings_ << "At index: " << profiles_.size()
                  << " of JSON. An empty start token and empty stop token are not allowed at the same time.\n"
                  << "Skipping this profile.\n";
        return;
    }
    if (errors_.str().empty()) profiles_.push_back(std::move(profile));
}

// A key beginning with the prefix is that clause; "<prefix>_<method>" also names its method.
bool ToggleInterface::readClause(const std::string& key, const JSONValue& value, const std::string& prefix, bool& seen,
                                 std::string& token, int32_t& method) {
    if (!beginsWith(key, prefix)) return false;
    if (seen) {
        warnings_ << "Detect multiple occurrences of " << prefix << " which may only appear once in a group.\n"
                  << "Ignoring the additional occurrence.\n";
        return true;
    }
    seen = true;
    method = kExact;
    if (beginsWith(key, prefix + separator_)) {
        const std::string name = key.substr(prefix.size() + separator_.size());
        if (name == "substr") {
            method = kSubstring;
        } else if (name != "exact") {
            warnings_ << "Method '" << name << "' is not a valid method. Using 'exact' method instead. \n"
                      << "Please refer to the 'help' parameter for a list of all valid methods.\n";
        }
    }
    if (value.kind() == JSONValue::kString)
        token = value.getString();
    else
        typeWarning(key, JSONValue::typeName(JSONValue::kString), value);
    return true;
}

void ToggleInterface::readUnits(const JSONValue& object, const JSONValue& names, zt::ComponentRegistry* registry,
                                Profile& profile, bool& named) {
    if (names.kind() != JSONValue::kArray) {
        typeWarning("units", JSONValue::typeName(JSONValue::kArray), names);
        return;
    }
    for (auto it = names.beginElements(); it != names.endElements(); ++it) {
        if (it->kind() != JSONValue::kString) {
            typeWarning("units", JSONValue::typeName(JSONValue::kString), *it);
            continue;
        }
        const std::string& name = it->getString();
        if (name.empty()) continue;
        named = true;
        ToggleZubInterface* unit = findUnit(name, registry);
        bool required = true;
        if (object.has("required")) {
            const JSONValue& flag = object.at("required");
            if (flag.kind() == JSONValue::kTrue || flag.kind() == JSONValue::kFalse)
                required = flag.getBool();
            else
                typeWarning("required", JSONValue::typeName(JSONValue::kTrue), flag);
        }
        if (!unit && required)
            errors_ << "Missing trace plugin: " << name
                    << ". If this was intended then add the argument in the JSON: \"required\" : false\n"
                    << std::endl;
        if (unit && errors_.str().empty()) profile.units.push_back(unit);
    }
}

ToggleZubInterface* ToggleInterface::findUnit(const std::string& name, zt::ComponentRegistry* registry) {
    if (!registry) return nullptr;
    const std::string componentName = kUnitPrefix + name;
    vuruvi::CAInterface* component = registry->getComponent(componentName.c_str());
    ToggleZubInterface* unit = toggleUnitOf(component);
    if (component && !unit)
        errors_ << kUnitPrefix << componentName << " was found, but it does not support the ToggleZubInterface."
                << std::endl;
    return unit;
}

void ToggleInterface::typeWarning(const std::string& key, const char* expected, const JSONValue& found) {
    warnings_ << "Expected the value of the key " << key << " to be a" << expected << ".\n"
              << "Instead got type " << JSONValue::typeName(found.kind()) << ". Setting this value to default instead.\n";
}

void ToggleInterface::onLine(const std::string& line) {
    for (Profile& profile : profiles_) {
        const bool hit = profile.active ? matches(line, profile.stopToken, profile.stopMethod)
                                        : matches(line, profile.startToken, profile.startMethod);
        if (!hit) continue;
        profile.active = !profile.active;
        setUnits(profile, profile.active);
    }
}

bool ToggleInterface::matches(const std::string& line, const std::string& token, int32_t method) {
    if (method == kSubstring) return line.find(token) != std::string::npos;
    auto endOfLine = [](char c) { return c == '\n' || c == '\r'; };
    size_t begin = 0, end = line.size();
    if (end > begin && endOfLine(line[begin])) ++begin;
    if (end > begin && endOfLine(line[end - 1])) --end;
    return line.compare(begin, end - begin, token) == 0;
}

void ToggleInterface::setUnits(Profile& profile, bool enabled) {
    for (ToggleZubInterface* unit : profile.units) enabled ? unit->enable() : unit->disable();
}

std::string ToggleInterface::help() {
    return "Trace toggling switches trace units on and off when the simulated software prints a line.\n"
           "The value is JSON: one profile object, or an array of profile objects.\n"
           "Members of a profile:\n"
           "  \"start\" or \"start_<method>\": the token whose line enables the units\n"
           "  \"stop\" or \"stop_<method>\":   the token whose line disables them\n"
           "  \"units\":    array of trace unit names (default: every toggle unit)\n"
           "  \"required\": false to accept names of units that are not loaded (default: true)\n"
           "Methods: 'exact' (the whole line equals the token, the default) and 'substr' (the line contains it).\n"
           "A profile with a start token begins disabled; one with only a stop token begins enabled.\n"
           "Examples:\n"
           "  {\"start\": \"Booting Linux\", \"stop_substr\": \"login:\"}\n"
           "  [{\"start_substr\": \"test begin\", \"stop_substr\": \"test end\", \"units\": [\"InstructionTrace\"]},\n"
           "   {\"stop\": \"Shutdown\", \"units\": [\"Stats\"], \"required\": false}]\n";
}

std::pair<std::string, std::string> TraceToggleHandle::configure(const std::string& json, zt::ComponentRegistry* registry) {
    auto result = toggle_->configure(json, registry);
    enabled_ = !(toggle_->profiles().empty() && !result.second.empty());
    return result;
}
