#pragma once
// Component factories found by type name. Composites name their children by type, so a unit
// can be built before its leaves exist: a type without its real factory yet is served by a
// placeholder, and registering the real factory under the same name replaces it, nothing else
// changes.

#include "framework/corvan/ComponentDescriptor.h"

#include <functional>
#include <string>
#include <vector>

namespace zt {

class ComponentFactory;

// A new factory reference for each call; the caller releases it. Null when none can be made.
using ComponentFactoryMaker = std::function<ComponentFactory*()>;

// The real factory of a type; a later registration of the same name replaces the earlier one.
void registerComponentType(const std::string& typeName, ComponentFactoryMaker make);
// Serves the type until its real factory is registered; never replaces a real one.
void registerPlaceholderType(const std::string& typeName, ComponentFactoryMaker make);

// typeOrCreateFunction is a type name or its create function's name,
// "<Name>_ComponentFactoryClass_new". Null for a name nobody registered.
ComponentFactory* newComponentFactory(const std::string& typeOrCreateFunction);
bool isComponentTypeRegistered(const std::string& typeName);
bool isPlaceholderType(const std::string& typeName);
// Sorted by name.
std::vector<std::string> placeholderTypeNames();

// The child's factory: its factory function when the row has one, else by its type name.
ComponentFactory* newChildFactory(const ChildRow& row);

// Factories of a descriptor-built type; the descriptor must live as long as the process.
ComponentFactoryMaker descriptorFactoryMaker(const ComponentDescriptor& descriptor);

} // namespace zt
