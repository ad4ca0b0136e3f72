#pragma once

#include "framework/component/Component.h"
#include "framework/debug/DoviBase.h"

#include <memory>

namespace zt {

// A component's own debug target: its type name and the release version, registered as the
// component's debug interface and reached through its populateDoviMap.
class DebugTarget {
public:
    DebugTarget(Component& owner, const char* targetName);
    ~DebugTarget();
    DebugTarget(const DebugTarget&) = delete;
    DebugTarget& operator=(const DebugTarget&) = delete;

    // The source becomes a trace source of this target; it must outlive the target.
    void publishTraceSource(EventSourceBase& source) { dovi_->componentTrace().registerEventSource(&source); }

private:
    Component& owner_;
    std::unique_ptr<DoviBase> dovi_;
};

} // namespace zt
