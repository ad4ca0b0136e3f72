#include "framework/timing/DebugTarget.h"

#include "framework/component/Banner.h"
#include "framework/component/ComponentFactory.h"

namespace zt {

DebugTarget::DebugTarget(Component& owner, const char* targetName)
    : owner_(owner),
      dovi_(std::make_unique<DoviBase>(owner.getInstanceName(),
                                       owner.getSimulationContext()
                                           ? owner.getSimulationContext()->getSimulationEngine()
                                           : nullptr)) {
    dovi_->setTargetName(targetName);
    dovi_->setTargetVersion(versionText().c_str());
    dovi_->markSetupComplete();
    owner_.registerDoviInterface("", dovi_->ObtainInterface("vuruvi.Dovi2", 0, nullptr));
    owner_.controlPort().populateDoviMap.bind<&Component::populateDoviMap>(&owner_);
}

DebugTarget::~DebugTarget() { owner_.unregisterDoviInterface(""); }

} // namespace zt
