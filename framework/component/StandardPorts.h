#pragma once

#include "framework/component/Connector.h"

#include <cstdint>

// Types carried by the PCIe client link, owned by the PCIe and bus libraries.
namespace pv {
class RemapRequest;
}
namespace pcie {
class pcie_transaction_monitor_control_if;
class pcie_transaction_monitor_client_if;
}
class pcie_client_device_pri_if;

namespace pcie_service {
// Only the error code travels here; the PCIe library owns the values.
struct ErrorMessage {
    enum ErrorCode_t : uint32_t {};
    ErrorCode_t code;
};
}

namespace zt {

// A one-wire signal between peers. Unconnected or unimplemented, setting it does nothing.
class Signal : public Port {
public:
    enum State : uint32_t { Set = 0, Clear = 1 };

    Signal() : Port("Vyx::zt.Signal") {}

    PeerConnector<void(State)> setValue{this, "setValue", DoNothing{}};
};

// A power-control request channel: the device answers requests, the controller hears activity.
class PChannel : public Port {
public:
    enum presp_t : uint32_t {};

    SlaveConnector<presp_t(uint32_t)> prequest{this, "prequest", Answer<1>{}};
    MasterConnector<void(uint32_t)> pactive{this, "pactive", DoNothing{}};
};

// The link from a PCIe device model to the client component that embeds it.
class PCIDevice2Client_port_t : public Port {
public:
    MasterConnector<int32_t(uint32_t)> generate_MSI_X{this, "generate_MSI_X"};
    MasterConnector<void(pcie_service::ErrorMessage::ErrorCode_t)> log_error{this, "log_error"};
    MasterConnector<bool()> check_if_msix_is_enabled{this, "check_if_msix_is_enabled"};
    SlaveConnector<void(const pv::RemapRequest&, uint32_t*)> identify{this, "identify"};
    SlaveConnector<pcie_client_device_pri_if*()> get_PRI_client_interface{this, "get_PRI_client_interface"};
    SlaveConnector<void(bool, bool)> set_client_ats_enabled{this, "set_client_ats_enabled"};
    MasterConnector<pcie::pcie_transaction_monitor_control_if*(pcie::pcie_transaction_monitor_client_if*)>
        get_transaction_monitor_control_if{this, "get_transaction_monitor_control_if"};
};

} // namespace zt
