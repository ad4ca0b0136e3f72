#pragma once
// How components find the Ostrel connection: "zt.CAOstrelInterface" in the simulation's
// interface registries.

#include "ostrel/OstrelConnectionInterface.h"
#include "vuruvi/CAInterface.h"

namespace zt {

class CAOstrelInterface : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "zt.CAOstrelInterface"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }

    // Null when there is no global instance.
    virtual ostrel::r0main::OstrelConnectionInterface* getOstrelConnectionInterface() = 0;
};

// Publishes a connection (or none) under the interface's name.
class OstrelConnectionPublisher : public CAOstrelInterface {
public:
    explicit OstrelConnectionPublisher(ostrel::r0main::OstrelConnectionInterface* connection = nullptr)
        : connection_(connection) {}
    void setConnection(ostrel::r0main::OstrelConnectionInterface* connection) { connection_ = connection; }
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    ostrel::r0main::OstrelConnectionInterface* getOstrelConnectionInterface() override { return connection_; }

private:
    ostrel::r0main::OstrelConnectionInterface* connection_;
};

// The Ostrel connection of the registry, or null when the registry or the interface is missing.
ostrel::r0main::OstrelConnectionInterface* obtainOstrelConnectionInterface(vuruvi::CAInterface* registry);

} // namespace zt
