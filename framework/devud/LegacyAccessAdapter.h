#pragma once
// Serves the plain read/write/debugRead/debugWrite behaviours of a slave port by re-entering
// the port's own channel behaviours through an embedded bus master, so routers and slaves
// implement only the channel path.

#include "framework/devud/BusPorts.h"

#include <memory>
#include <string>

namespace zt {
class Component;
}

namespace pv {

class pvbusmaster_t;

class LegacyAccessAdapter {
public:
    LegacyAccessAdapter();
    ~LegacyAccessAdapter();

    // Binds the four plain behaviours of port to this adapter.
    void attach(Bus* port, const std::string& name, zt::Component* owner);

    Tx_Result read(ReadTransaction tx) { return perform(tx, true, false); }
    Tx_Result write(WriteTransaction tx) { return perform(tx, false, false); }
    Tx_Result debugRead(ReadTransaction tx) { return perform(tx, true, true); }
    Tx_Result debugWrite(WriteTransaction tx) { return perform(tx, false, true); }

private:
    Tx_Result perform(const Transaction& tx, bool isRead, bool debug);

    Bus* port_ = nullptr;
    std::string name_;
    zt::Component* owner_ = nullptr;
    std::unique_ptr<pvbusmaster_t> master_;
};

} // namespace pv
