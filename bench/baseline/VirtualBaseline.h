#pragma once
// The baseline of the connector benchmarks: virtual calls on an object made in another
// translation unit, so the optimiser cannot see the callee and must make a real virtual call.

#include "framework/component/StandardPorts.h"
#include "framework/devud/Transaction.h"

#include <cstdint>

namespace bench {

class Baseline {
public:
    virtual ~Baseline() = default;
    virtual int step(int value) = 0;
    virtual pv::Tx_Result read(pv::ReadTransaction tx) = 0;
    virtual void setValue(zt::Signal::State state) = 0;
};

// Each call does the same work as the benchmarks' bound behaviours.
Baseline* makeBaseline();

} // namespace bench
