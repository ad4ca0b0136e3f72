#include "framework/viz/viz_module_base.h"

#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/viz_report_handler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace viz {

namespace {

viz_engine_phases_if* g_engine = nullptr;

} // namespace

viz_engine_phases_if& viz_engine_phases() {
    if (!g_engine)
        exitNotInitialized();
    return *g_engine;
}

namespace {

#define MODULE_TRACE(id, file, fmt) \
    viz_get_default_report_handler()->report_info_verb(500, id, file, __LINE__, fmt, module_name())

const char kModuleId[] = "viz_module_base";
const char kModuleFile[] = "Framework/Runtime/viz_module_base";
const char kEvsId[] = "viz_evs_base";
const char kEvsFile[] = "Framework/Runtime/viz_evs_base";

} // namespace

viz_engine_phases_if::~viz_engine_phases_if() {}

void viz_set_engine_phases(viz_engine_phases_if* engine) { g_engine = engine; }

viz_module_base::viz_module_base(const char* name) : name_(new char[std::strlen(name) + 1]) {
    std::strcpy(name_.get(), name);
}

viz_module_base::~viz_module_base() {}

void viz_module_base::end_of_elaboration() {
    MODULE_TRACE(kModuleId, kModuleFile, "end_of_elaboration('%s')");
    viz_engine_phases().init();
}

void viz_module_base::end_of_simulation() {
    MODULE_TRACE(kModuleId, kModuleFile, "end_of_simulation('%s')");
    viz_engine_phases().end();
}

viz_evs_base::viz_evs_base(const char* name) : viz_module_base(name) {}

viz_evs_base::viz_evs_base(const char* name, zt::ComponentFactory* factory)
    : viz_module_base(name), subsystem_(std::make_unique<ExportedVirtualSubsystem>(name, factory)) {}

viz_evs_base::~viz_evs_base() { subsystem_.reset(); }

void viz_evs_base::before_end_of_elaboration() {
    MODULE_TRACE(kEvsId, kEvsFile, "before_end_of_elaboration('%s')");
    viz_engine_phases().connect(this);
}

void viz_evs_base::start_of_simulation() {
    MODULE_TRACE(kEvsId, kEvsFile, "start_of_simulation('%s')");
    viz_engine_phases().reset(this);
}

} // namespace viz
