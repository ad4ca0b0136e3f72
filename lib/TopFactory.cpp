// The platform library's top: the real "Tovo4_RD_Halvard".
#include "platform/top/TopComponent.h"

namespace zt {
class ComponentFactory;
}

zt::ComponentFactory* makeTopFactory() { return Tovo4_RD_Halvard_NMS::Tovo4_RD_Halvard_ComponentFactoryClass_new(); }
