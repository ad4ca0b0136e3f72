#pragma once
// Stands in for address space where no device lives: every access may warn, reads return a
// configured value or fail, writes are dropped or fail.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/devud/BusPorts.h"

#include <cstdint>
#include <string>

namespace pv {
class BusSlave;
}

namespace WarningMemory_NS {

class WarningMemory : public zt::Component {
public:
    WarningMemory(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~WarningMemory() override;

private:
    pv::Tx_Result read(pv::ReadTransaction tx);
    pv::Tx_Result write(pv::WriteTransaction tx);

    bool warnOnReads_ = true;
    bool warnOnWrites_ = true;
    bool abortOnReads_ = false;
    bool abortOnWrites_ = false;
    uint64_t readData_ = 0;
    std::string warning_;
    pv::BusSlave* slave_;
    pv::Device device_;
    pv::Bus devud_;
};

} // namespace WarningMemory_NS

class WarningMemory_Factory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    void buildTargetInfos() override;
};

WarningMemory_Factory* createWarningMemoryFactory();
