#include "components/vlfilter/VLFilterUnit.h"

#include "framework/component/DebugAdaptorTargetInfo.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusSlave.h"

#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kDummyOutput = 1;

pv::Tx_Result readZeros(void*, pv::ReadTransaction tx) {
    if (tx.payload && tx.payload->data && tx.payload->width_log2 >= 0)
        std::memset(tx.payload->data, 0, tx.payload->beatSize());
    return pv::Tx_Result::OK;
}

pv::Tx_Result dropWrite(void*, pv::WriteTransaction) { return pv::Tx_Result::OK; }

} // namespace

VLDummyDevice::VLDummyDevice(const std::string& instanceName, zt::SimulationContext* context)
    : zt::Component(instanceName, context) {
    std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave(makeChildName("apbslave"), context, 0x1000, 3));
    slave_ = slave.get();
    slave_->setAccess(0, 0xFFF, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    device_.read.bind(this, &readZeros);
    device_.debugRead.bind(this, &readZeros);
    device_.write.bind(this, &dropWrite);
    device_.debugWrite.bind(this, &dropWrite);
    slave_->device.connect(device_);
    publishPort("devud_s", slave_->devud_s);
    addSubcomponent(std::move(slave));
}

VLDummyDevice::~VLDummyDevice() = default;

pv::Bus& VLDummyDevice::devud_s() { return slave_->devud_s; }

VLFilterUnit::VLFilterUnit(const std::string& instanceName, zt::SimulationContext* context, const zt::Params&)
    : zt::Component(instanceName, context),
      dummy_(std::make_unique<VLDummyDevice>(instanceName, context)) {
    auto mapper = std::make_unique<pv::DEVudMapper>(makeChildName("BusMapper"), context, zt::Params{}, 2);
    publishPort("control", control);
    publishPort("devud_s", mapper->devud_s);
    publishPort("devud_m", *mapper->devud_m[0]);
    mapper->devud_m[kDummyOutput]->connect(dummy_->devud_s());
    mapper->control.connect(mapperControl_);
    mapperControl_.remap.bind<&VLFilterUnit::remap>(this);
    control.setConfig.bind<&VLFilterUnit::setConfig>(this);
    addSubcomponent(std::move(mapper));
    controlPort().init.bind(this, [](void* self) { static_cast<VLFilterUnit*>(self)->setAction(VLFilter::kNoAction); });
    dovi_ = std::make_unique<zt::DebugTarget>(*this, getInstanceName().c_str());
}

VLFilterUnit::~VLFilterUnit() { dovi_.reset(); }

uint32_t VLFilterUnit::remap(pv::RemapRequest& request) {
    request.addDecisionGroup(&decisions_);
    return VLFilter::checkAccess(control, action_, request, kDummyOutput);
}

void VLFilterUnit::setConfig(bool, bool, uint32_t action) { setAction(static_cast<int32_t>(action)); }

// Decisions already given rest on the old action: they are asked for again.
void VLFilterUnit::setAction(int32_t action) {
    if (action == action_)
        return;
    action_ = action;
    decisions_.revokeDecisions();
}

namespace {

class VLFilterUnitTargetInfo : public BasicTargetInfo {
protected:
    void describe() override {
        setTarget("VLFilterUnit", "Vaultline Filter Unit", "");
        category = "Component";
    }
};

} // namespace

zt::ComponentBase* VLFilterUnitComponentFactory::instantiate(const std::string& instanceName,
                                                             zt::SimulationContext* context, const zt::Params& params) {
    return new VLFilterUnit(instanceName, context, params);
}

void VLFilterUnitComponentFactory::buildTargetInfos() {
    static VLFilterUnitTargetInfo info;
    static std::once_flag built;
    static const TargetEntry* entry = nullptr;
    std::call_once(built, [] { entry = &info.getTargetInfo(); });
    addTargetInfo(*entry, "");
}

zt::ComponentFactory* createVLFilterUnitComponentFactory() { return new VLFilterUnitComponentFactory(); }
