#include "framework/corvan/ComponentTypes.h"

#include "framework/corvan/DescriptorFactory.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace zt {

namespace {

struct TypeEntry {
    ComponentFactoryMaker make;
    bool placeholder = false;
};

struct TypeTable {
    std::mutex lock;
    std::map<std::string, TypeEntry> types;
};

TypeTable& typeTable() {
    static TypeTable table;
    return table;
}

const std::string kCreateFunctionSuffix = "_ComponentFactoryClass_new";

std::string typeNameOf(const std::string& name) {
    if (name.size() > kCreateFunctionSuffix.size() &&
        name.compare(name.size() - kCreateFunctionSuffix.size(), std::string::npos, kCreateFunctionSuffix) == 0)
        return name.substr(0, name.size() - kCreateFunctionSuffix.size());
    return name;
}

} // namespace

void registerComponentType(const std::string& typeName, ComponentFactoryMaker make) {
    TypeTable& table = typeTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.types[typeName] = {std::move(make), false};
}

void registerPlaceholderType(const std::string& typeName, ComponentFactoryMaker make) {
    TypeTable& table = typeTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.types.find(typeName);
    if (found == table.types.end() || found->second.placeholder)
        table.types[typeName] = {std::move(make), true};
}

ComponentFactory* newComponentFactory(const std::string& typeOrCreateFunction) {
    ComponentFactoryMaker make;
    {
        TypeTable& table = typeTable();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.types.find(typeOrCreateFunction);
        if (found == table.types.end())
            found = table.types.find(typeNameOf(typeOrCreateFunction));
        if (found == table.types.end())
            return nullptr;
        make = found->second.make;
    }
    // Outside the lock: a factory may look up its own children's types.
    return make ? make() : nullptr;
}

bool isComponentTypeRegistered(const std::string& typeName) {
    TypeTable& table = typeTable();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.types.count(typeName) != 0;
}

bool isPlaceholderType(const std::string& typeName) {
    TypeTable& table = typeTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.types.find(typeName);
    return found != table.types.end() && found->second.placeholder;
}

std::vector<std::string> placeholderTypeNames() {
    TypeTable& table = typeTable();
    std::lock_guard<std::mutex> guard(table.lock);
    std::vector<std::string> names;
    for (const auto& [name, entry] : table.types)
        if (entry.placeholder)
            names.push_back(name);
    return names;
}

ComponentFactory* newChildFactory(const ChildRow& row) {
    if (row.factory)
        return row.factory();
    return row.typeName ? newComponentFactory(row.typeName) : nullptr;
}

ComponentFactoryMaker descriptorFactoryMaker(const ComponentDescriptor& descriptor) {
    const ComponentDescriptor* kept = &descriptor;
    return [kept]() -> ComponentFactory* { return new DescriptorComponentFactory(*kept); };
}

} // namespace zt
