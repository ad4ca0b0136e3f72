#include "platform/power/PowerRegisterReports.h"

namespace Tovo4_RD_Halvard_NMS::power {

namespace {

zt::registers::ReportPolicy reports(bool traceWrites) {
    using namespace zt::registers;
    ReportPolicy p;
    const Report badRead{": Read access error: Invalid address 0x{offset}\n", -1, Sink::ComponentMessage, kWarning};
    const Report badWrite{": Write access error: Invalid address 0x{offset}\n", -1, Sink::ComponentMessage,
                          kWarning};
    for (uint32_t k = 0; k < kRefusalKinds; ++k) {
        p.refusedReads[k] = badRead;
        p.refusedWrites[k] = badWrite;
        p.busResult[k] = pv::Tx_Result::OK;
    }
    p.everyRead = {": read from {offset}\n", 3, Sink::ComponentMessage, kInfo};
    if (traceWrites)
        p.everyWrite = {": write of {value} to {offset}\n", 3, Sink::ComponentMessage, kInfo};
    return p;
}

const zt::registers::ReportPolicy kReports = reports(true);
const zt::registers::ReportPolicy kReadTraces = reports(false);

} // namespace

zt::registers::BlockSettings powerBlockSettings(const zt::registers::AccessPolicy& policy, bool traceWrites) {
    zt::registers::BlockSettings s;
    s.policy = policy;
    s.reports = traceWrites ? &kReports : &kReadTraces;
    return s;
}

} // namespace Tovo4_RD_Halvard_NMS::power
