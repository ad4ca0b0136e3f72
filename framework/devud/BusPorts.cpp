#include "framework/devud/BusPorts.h"

namespace pv {

void Bus::connectBehaviours(Bus* peer, uint32_t mask) {
    // The mask bit of each behaviour, in behaviour order.
    static const uint32_t kMaskBit[] = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13};
    const auto& mine = behaviours();
    const auto& theirs = peer->behaviours();
    for (size_t i = 0; i < sizeof(kMaskBit) / sizeof(kMaskBit[0]); ++i)
        if ((mask >> kMaskBit[i]) & 1)
            mine[i].connector->connectPeer(*theirs[i].connector);
}

} // namespace pv
