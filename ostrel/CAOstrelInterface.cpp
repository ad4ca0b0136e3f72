#include "ostrel/CAOstrelInterface.h"

#include <cstring>

namespace zt {

vuruvi::CAInterface* OstrelConnectionPublisher::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                                vuruvi::if_rev_t* actualRev) {
    if (!ifName)
        return nullptr;
    if (std::strcmp(ifName, IFNAME()) == 0 && minRev <= IFREVISION()) {
        if (actualRev)
            *actualRev = IFREVISION();
        return this;
    }
    if (std::strcmp(ifName, vuruvi::CAInterface::IFNAME()) == 0 && minRev <= vuruvi::CAInterface::IFREVISION()) {
        if (actualRev)
            *actualRev = vuruvi::CAInterface::IFREVISION();
        return this;
    }
    return nullptr;
}

ostrel::r0main::OstrelConnectionInterface* obtainOstrelConnectionInterface(vuruvi::CAInterface* registry) {
    if (!registry)
        return nullptr;
    auto* found = dynamic_cast<CAOstrelInterface*>(
        registry->ObtainInterface(CAOstrelInterface::IFNAME(), CAOstrelInterface::IFREVISION(), nullptr));
    return found ? found->getOstrelConnectionInterface() : nullptr;
}

} // namespace zt
