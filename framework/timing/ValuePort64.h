#pragma once

#include "framework/component/Connector.h"

#include <cstdint>

namespace zt {

// One 64-bit value between peers; unconnected, setting it does nothing.
class ValuePort64 : public Port {
public:
    PeerConnector<void(uint64_t)> setValue{this, "setValue", DoNothing{}};
};

} // namespace zt
