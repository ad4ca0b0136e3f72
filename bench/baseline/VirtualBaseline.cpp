#include "bench/baseline/VirtualBaseline.h"

namespace bench {

namespace {

class Device : public Baseline {
public:
    int step(int value) override { return total_ += value; }
    pv::Tx_Result read(pv::ReadTransaction tx) override {
        total_ += static_cast<int>(tx.address);
        return pv::Tx_Result::OK;
    }
    void setValue(zt::Signal::State state) override { total_ += static_cast<int>(state); }

private:
    int total_ = 0;
};

} // namespace

Baseline* makeBaseline() { return new Device; }

} // namespace bench
