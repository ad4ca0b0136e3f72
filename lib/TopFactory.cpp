// The platform library's top: the real "Tovo4_RD_Halvard", with every model built so far
// registered in place of its placeholder.
#include "platform/board/Board.h"
#include "platform/top/TopComponent.h"

namespace zt {
class ComponentFactory;
}

zt::ComponentFactory* makeTopFactory() {
    Tovo4_RD_Halvard_NMS::registerBoardTypes();
    return Tovo4_RD_Halvard_NMS::Tovo4_RD_Halvard_ComponentFactoryClass_new();
}
