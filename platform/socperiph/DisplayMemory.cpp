#include "platform/socperiph/DisplayMemory.h"

#include "framework/devud/BusSlave.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Display = Component__DisplayMemory;

constexpr const char* kType = "DisplayMemory";
constexpr uint32_t kGpioOffset = 0x40;

Display& display(zt::DescriptorComponent& c) { return static_cast<Display&>(c); }

// Reset clears the registers around the child's reset; init clears them after the child's.
const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { display(c).onInit(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.reset = [](zt::DescriptorComponent& c, int32_t level) {
        display(c).onResetEnter();
        c.walk(&zt::ZTControlProtocol::reset, level);
        display(c).onResetLeave();
    };
    b.resetPlacement = zt::Placement::OwnRoutine;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { display(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Print out the registers value in host console after SW performs write/read to the same";
    d.properties = standardProperties({kType, d.description, "peripheral"});
    d.parameters = {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, true, 0x10000001,
                     zt::ParameterStorage::U32}};
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>},
               {"drive_gpio_pins", &zt::makePort<Value_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    // A 4 KiB window whatever the parameter map says.
    d.children = {{"busslave", &busSlaveFactory, {{"size", "4096", nullptr}}}};
    d.connections = {{"devud_s", "busslave.devud_s"}, {"busslave.device", "device"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDisplayMemory = describe();

const std::vector<DebugViewRow> kView = [] {
    std::vector<DebugViewRow> view;
    for (uint32_t i = 0; i < 16; ++i)
        view.push_back({keepText("disp_mem" + std::to_string(i)), 4 * i,
                        keepText("General Purpose Register " + std::to_string(i)), vuruvi::DOVI_REG_READ_WRITE});
    view.push_back({"SimulateGPIOIns", kGpioOffset, "SimulateGpioInterrupts", vuruvi::DOVI_REG_READ_WRITE});
    return view;
}();

// 8, 16 and 32 bits both ways; a write keeps its own address and only its own bytes.
zt::registers::BusSlaveAccessRule accessRule() {
    zt::registers::BusSlaveAccessRule rule;
    rule.writeSizes = zt::registers::kBytes1 | zt::registers::kBytes2 | zt::registers::kBytes4;
    return rule;
}

} // namespace

Component__DisplayMemory::Component__DisplayMemory(const std::string& instanceName, zt::SimulationContext* context,
                                                   const zt::Params& params)
    : zt::DescriptorComponent(kDisplayMemory, instanceName.c_str(), context, params),
      messages_(*this),
      access_(zt::registers::DeviceRegisters::of<Display, &Display::readRegister, &Display::writeRegister>(*this),
              accessRule()),
      delegates_(zt::registers::DeviceRegisters::of<Display, &Display::readRegister, &Display::writeRegister>(*this)) {
    messages_.setDiagnostics(intParameter("diagnostics"));
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
}

Component__DisplayMemory::~Component__DisplayMemory() = default;

// Console lines go straight to standard output, flushed so that they keep their place among
// the messages the host prints.
void Component__DisplayMemory::consoleLine(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

uint32_t Component__DisplayMemory::readRegister(uint32_t offset) {
    if (messages_.diagnostics() > 3)
        messagef(zt::kSeverityInfo, "%s: read from 0x%x\n", messages_.path().c_str(), offset);
    if (offset > kGpioOffset || offset % 4 != 0) {
        messagef(zt::kSeverityError, "%s: Access(Read) Invalid address 0x%x\n", messages_.path().c_str(), offset);
        return 0;
    }
    const uint32_t value = registers_[offset / 4];
    consoleLine("%s : Read of 0x%x from addr 0x%x", messages_.path().c_str(), value, offset);
    return value;
}

void Component__DisplayMemory::writeRegister(uint32_t offset, uint32_t value) {
    if (messages_.diagnostics() > 3)
        messagef(zt::kSeverityInfo, "%s: write of 0x%x to 0x%x\n", messages_.path().c_str(), value, offset);
    if (offset > kGpioOffset || offset % 4 != 0) {
        messagef(zt::kSeverityError, "%s: Access(Write) Invalid address 0x%x\n", messages_.path().c_str(), offset);
        return;
    }
    if (offset == kGpioOffset) {
        registers_[offset / 4] = value & 0xFF;
        consoleLine("%sToggle gpio pins ", messages_.path().c_str());
        drivePins(value & 0xFF);
    } else {
        registers_[offset / 4] = value;
    }
    consoleLine("%s : Write of 0x%x to 0x%x", messages_.path().c_str(), value, offset);
}

void Component__DisplayMemory::clear() { registers_.fill(0); }

void Component__DisplayMemory::drivePins(uint32_t value) {
    auto& setValue = portAs<Value_93>(*this, "drive_gpio_pins")[proto::Value::setValue];
    if (setValue.isBound())
        setValue(value);
}

void Component__DisplayMemory::onInit() {
    messages_.setDiagnostics(intParameter("diagnostics"));
    if (messages_.diagnostics() > 3)
        consoleLine("%s::init() enter", messages_.path().c_str());
    clear();
    drivePins(0);
    if (messages_.diagnostics() > 3)
        consoleLine("%s::init() leave", messages_.path().c_str());
}

void Component__DisplayMemory::onResetEnter() {
    clear();
    if (messages_.diagnostics() > 3)
        consoleLine("%s::reset() enter", messages_.path().c_str());
}

void Component__DisplayMemory::onResetLeave() {
    clear();
    drivePins(0);
    if (messages_.diagnostics() > 3)
        consoleLine("%s::reset() leave", messages_.path().c_str());
}

void Component__DisplayMemory::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* DisplayMemory_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__DisplayMemory, kDisplayMemory>();
}

} // namespace Tovo4_RD_Halvard_NMS
