#pragma once

#include "framework/component/Connector.h"
#include "framework/debug/Dovi.h"

#include <cstdint>

namespace zt {

// The port through which a component serves the debug calls it implements itself; the
// implementing side makes the connection.
class DoviProtocol : public Port {
public:
    DoviProtocol() : Port("Vyx::zt.DoviProtocol") {}

    MasterConnector<vuruvi::DoviReturn_t(uint32_t, uint32_t, uint32_t*, vuruvi::DoviParameterInfo_t*)>
        GetParameters{this, "GetParameters"};
    MasterConnector<vuruvi::DoviReturn_t(const char*, vuruvi::DoviParameterInfo_t*)> GetParameterInfo{
        this, "GetParameterInfo"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t, uint32_t*, vuruvi::DoviParameterValue_t*)> GetParameterValues{
        this, "GetParameterValues"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t, vuruvi::DoviParameterValue_t*, vuruvi::DoviFactoryErrorMessage_t*)>
        SetParameters{this, "SetParameters"};
};

} // namespace zt
