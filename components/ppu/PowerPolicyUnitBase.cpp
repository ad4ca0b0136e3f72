#include "components/ppu/PowerPolicyUnitBase.h"

#include "framework/component/Banner.h"
#include "framework/trace/ComponentTrace.h"

namespace PPUBaseNS {

namespace {

using trace_source_details::field_decl;
using trace_source_details::source_decl;

const field_decl kAddr{"ADDR", "Address of the accessed register."};

const source_decl kRegRead{"PPU_RegRead",
                           "DISPLAY PPU Register Offset: %{REG_OFFSET} Value: %{VALUE} RegName: %{REG_NAME}.",
                           {{"REG_OFFSET", "The address of the register read."},
                            {"VALUE", "Read Value from the register."},
                            {"REG_NAME", "The name of the register read.", {}, 64}}};
const source_decl kRegWrite{
    "PPU_RegWrite",
    "DISPLAY PPU Register Offset: %{REG_OFFSET} Updated: From value %{VALUE} To value %{UPDATED_VALUE} RegName: "
    "%{REG_NAME}.",
    {{"REG_OFFSET", "The address of the register updated."},
     {"VALUE", "Old Value in the register."},
     {"UPDATED_VALUE", "New Value in the register."},
     {"REG_NAME", "The name of the register updated.", {}, 64}}};
const source_decl kWriteToReadOnly{"PPU_WriteToReadOnlyRegister",
                                   "DISPLAY PPU Register Write to address: %{ADDR} FAILED as the register is read-only.",
                                   {kAddr}};
const source_decl kReadToWriteOnly{"PPU_ReadToWriteOnlyRegister",
                                   "DISPLAY PPU Register Read to address: %{ADDR} FAILED as the register is write-only.",
                                   {kAddr}};
const source_decl kUnimplemented{
    "PPU_AccessToUnimplementedRegister",
    "DISPLAY PPU Register %{READ:(WRITE|READ)} to address: %{ADDR} FAILED as the register is unimplemented.",
    {{"READ", "Transaction type is read or write."}, kAddr}};

constexpr uint64_t kWindow = 0x10000;

} // namespace

PowerModeParameters PowerModeParameters::from(const zt::Params& params) {
    PowerModeParameters p;
    auto u = [&](const char* name) { return zt::Params::getOr<uint32_t>(params, name, 0); };
    auto b = [&](const char* name) { return zt::Params::getOr<bool>(params, name, false); };
    p.deviceChannels = u("device_channels");
    p.defaultPowerStateOn = b("default_power_state_on");
    p.funcRet = u("func_ret");
    p.memOff = u("mem_off");
    p.fullRet = u("full_ret");
    p.memRet = u("mem_ret");
    p.offEmu = u("off_emu");
    p.dbgRecov = u("dbg_recov");
    p.memRetEmu = u("mem_ret_emu");
    p.logicRet = u("logic_ret");
    p.dynamicOff = b("dynamic_off");
    p.dynamicOn = b("dynamic_on");
    p.dynamicWarmReset = b("dynamic_warm_reset");
    p.useActiveSignal = b("use_active_signal");
    p.revision = zt::Params::getOr(params, "revision", "r0p0");
    return p;
}

zt::registers::BlockSettings PowerPolicyUnitBase::windowSettings(const std::string& path) {
    zt::registers::BlockSettings settings;
    settings.path = path;
    settings.policy = zt::registers::kWordsOnly;
    return settings;
}

PowerPolicyUnitBase::PowerPolicyUnitBase(const std::string& instanceName, zt::SimulationContext* context,
                                         const zt::Params& params)
    : zt::ComponentWithSchedulerAccess(instanceName, context),
      modes_(PowerModeParameters::from(params)),
      traceRegRead_(kRegRead),
      traceRegWrite_(kRegWrite),
      traceWriteToReadOnlyRegister_(kWriteToReadOnly),
      traceReadToWriteOnlyRegister_(kReadToWriteOnly),
      traceAccessToUnimplementedRegister_(kUnimplemented) {
    zt::Params slaveParams = params.childParams("busslave");
    slaveParams["size"] = std::to_string(kWindow);
    pv::BusSlaveFactory* factory = pv::createBusSlaveFactory();
    slave_ = static_cast<pv::BusSlave*>(factory->instantiate(makeChildName("busslave"), context, slaveParams));
    factory->release();
    slave_->control.setAccess(0, kWindow, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    addSubcomponent(std::unique_ptr<zt::ComponentBase>(slave_));

    publishPort("devud_s", slave_->devud_s);
    publishPort("standbywfi", standbywfi_);
    publishPort("smpen", smpen_);
    publishPort("wakerequest", wakerequest_);
    publishPort("irq", irq_);
    publishPort("powerdown", powerdown_);
    publishPort("ppuhwstat", ppuhwstat_);
    slave_->device.connect(device_);

    dovi_ = std::make_unique<zt::DoviBase>(getInstanceName(), context ? context->getSimulationEngine() : nullptr);
    dovi_->setTargetName("PPUBase");
    dovi_->setTargetVersion(zt::versionText().c_str());
    registerDoviInterface("", dovi_->ObtainInterface("vuruvi.Dovi2", 0, nullptr));

    controlPort().populateDoviMap.bind<&Component::populateDoviMap>(this);
    controlPort().reset.bind(this, [](void* self, int32_t) { static_cast<PowerPolicyUnitBase*>(self)->resetRegisters(); });
    standbywfi_.setValue.bind(this, [](void* self, zt::Signal::State s) {
        static_cast<PowerPolicyUnitBase*>(self)->standbyWfiChanged(s);
    });
    smpen_.setValue.bind(this, [](void* self, zt::Signal::State s) {
        static_cast<PowerPolicyUnitBase*>(self)->smpenAsserted_ = s == zt::Signal::Set;
    });
    wakerequest_.setValue.bind(this, [](void* self, zt::Signal::State s) {
        static_cast<PowerPolicyUnitBase*>(self)->wakeRequestChanged(s);
    });

    zt::ZTComponentTrace& trace = dovi_->componentTrace();
    auto one = [&](auto& source) {
        source.define();
        trace.registerEventSource(&source);
    };
    one(traceRegRead_);
    one(traceRegWrite_);
    one(traceWriteToReadOnlyRegister_);
    one(traceReadToWriteOnlyRegister_);
    one(traceAccessToUnimplementedRegister_);
}

PowerPolicyUnitBase::~PowerPolicyUnitBase() {
    unregisterDoviInterface("");
    dovi_.reset();
    slave_->device.disconnectPeer(device_);
}

void PowerPolicyUnitBase::serveRegisters(const char* targetName) {
    zt::registers::RegisterFileBase& file = registers();
    file.setRefusalObserver([this](const zt::registers::RefusalRecord& r) {
        using zt::registers::Refusal;
        if (r.kind == Refusal::WrongDirection) {
            auto& source = r.isRead ? traceReadToWriteOnlyRegister_ : traceWriteToReadOnlyRegister_;
            if (source.isEnabled())
                source.fire(r.offset);
        } else if (traceAccessToUnimplementedRegister_.isEnabled()) {
            traceAccessToUnimplementedRegister_.fire(r.isRead, r.offset);
        }
    });
    file.setAccessObserver([this](const zt::registers::AccessRecord& r) {
        if (r.isRead && traceRegRead_.isEnabled())
            traceRegRead_.fire(r.offset, uint32_t(r.value), r.name);
        else if (!r.isRead && traceRegWrite_.isEnabled())
            traceRegWrite_.fire(r.offset, uint32_t(r.before), uint32_t(r.after), r.name);
    });
    zt::registers::serveDevicePort(device_, file);
    dovi_->setTargetName(targetName);
    file.addRegisterView(*dovi_, nullptr);
    dovi_->markSetupComplete();
}

void PowerPolicyUnitBase::resetRegisters() {
    registers().reset();
    afterRegisterReset();
}

} // namespace PPUBaseNS
