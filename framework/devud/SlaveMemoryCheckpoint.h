#pragma once
// Saves and restores the memory a bus slave holds: a JSON list of its storage regions ("root")
// and their bytes back to back ("data"). The slave must be configured as when it was saved.

#include "framework/component/BaseCheckpoint.h"
#include "framework/devud/BusPorts.h"

class DEVudSlaveMemoryCP : public cp::BaseCheckpoint {
public:
    // owner: the debug object of the component that owns the slave; control: the slave's control port.
    DEVudSlaveMemoryCP(vuruvi::CAInterface* owner, pv::BusSlaveControl* control);

    void serialize(cp::StreamInterface* streams, bool restoring) override;

private:
    pv::BusSlaveControl* control_;
};
