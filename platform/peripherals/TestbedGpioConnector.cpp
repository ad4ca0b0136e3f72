#include "platform/peripherals/TestbedGpioConnector.h"

#include "framework/debug/DoviBase.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <cstdio>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Connector = Component__TestbedGPIOConnector;

constexpr const char* kType = "TestbedGPIOConnector";
constexpr uint32_t kPassed = 0x900D, kFailed = 0xDEAD;

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { static_cast<Connector&>(c).publishTraces(); };
    return b;
}();

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Tool for receiving GPIO signals and reporting test success/failure";
    d.properties = standardProperties({kType, d.description});
    d.parameters = {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostic level", false, false,
                     0x10000001, zt::ParameterStorage::S32},
                    {"active", vuruvi::DOVI_PARAM_BOOL, 1, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max(), "true",
                     "Actually stop the simulator when testbench running in it reports results over GPIO", false,
                     false, 0x1000004f, zt::ParameterStorage::Bool}};
    d.ports = {{"from_gpio0", &zt::makePort<Value_93>}, {"from_gpio1", &zt::makePort<Value_93>}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kTestbed = describe();

} // namespace

Component__TestbedGPIOConnector::Component__TestbedGPIOConnector(const std::string& instanceName,
                                                                 zt::SimulationContext* context,
                                                                 const zt::Params& params)
    : zt::DescriptorComponent(kTestbed, instanceName.c_str(), context, params),
      exitCode_("ArchMsg.Error.exit_code", "The test verdict as the run's exit code") {
    exitCode_.addField("EXITCODE", "0 when the test passed, 1 when it failed", zt::kFieldSigned, 4, 0);
    exitCode_.addField("KIND", "what ended the run", zt::kFieldText, 0, 32);
    exitCode_.addField("REASON", "the verdict", zt::kFieldText, 0, 32);
    portAs<Value_93>(*this, "from_gpio0")[proto::Value::setValue].bind(this, [](void* self, uint32_t value) {
        static_cast<Connector*>(self)->received(value, false);
    });
    portAs<Value_93>(*this, "from_gpio1")[proto::Value::setValue].bind(this, [](void* self, uint32_t value) {
        static_cast<Connector*>(self)->received(value, true);
    });
}

Component__TestbedGPIOConnector::~Component__TestbedGPIOConnector() = default;

void Component__TestbedGPIOConnector::publishTraces() {
    if (dovi && !published_) {
        dovi->componentTrace().registerEventSource(&exitCode_);
        published_ = true;
    }
}

// Any two values make a code, whichever ports they came on.
void Component__TestbedGPIOConnector::received(uint32_t value, bool high) {
    if (intParameter("diagnostics") > 0) {
        std::printf("%s received %u on %s\n", messagePath(getHierarchicalName()).c_str(), value, high ? "gpio1" : "gpio0");
        std::fflush(stdout);
    }
    (high ? high_ : low_) = value;
    // Inactive, the count runs on past 2; it stops short of overflowing.
    if (received_ < std::numeric_limits<int32_t>::max())
        ++received_;
    if (received_ == 2)
        evaluate();
}

// Inactive, nothing more is evaluated in this run.
void Component__TestbedGPIOConnector::evaluate() {
    if (!boolParameter("active"))
        return;
    const uint32_t code = low_ | (high_ << 8);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04x", code);
    report(zt::kSeverityInfo, messagePath(getHierarchicalName()) + " received testbench code: " + digits + "\n");
    if (code == kPassed || code == kFailed) {
        const bool passed = code == kPassed;
        report(zt::kSeverityInfo, passed ? "Test succeeded!\n" : "Test failed!\n");
        exitCode_.fire(passed ? 0 : 1, "test verdict", passed ? "Test succeeded" : "Test failed");
        if (dovi)
            dovi->requestSimShutdown();
    }
    low_ = high_ = 0;
    received_ = 0;
}

zt::ComponentFactory* TestbedGPIOConnector_ComponentFactoryClass_new() {
    return newGeneratedFactory<Connector, kTestbed>();
}

} // namespace Tovo4_RD_Halvard_NMS
