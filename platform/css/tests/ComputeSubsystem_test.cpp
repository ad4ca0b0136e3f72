#include "platform/css/ComputeSubsystem.h"
#include "platform/css/CssFilters.h"
#include "platform/css/CssNetlist.h"

#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/timing/tests/TimingTestSupport.h"
#include "platform/units/UnitTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace Tovo4_RD_Halvard_NMS;

timing_test::Simulation& simulation() {
    static timing_test::Simulation sim;
    return sim;
}

struct Css {
    explicit Css(const zt::Params& params = {}) {
        units::registerUnitTypes();
        zt::ComponentFactory* factory = RD_Halvard_CSS_ComponentFactoryClass_new();
        component.reset(factory->instantiate("css", &simulation().context, params));
        factory->release();
    }
    zt::DescriptorComponent& css() { return *static_cast<zt::DescriptorComponent*>(component.get()); }
    std::unique_ptr<zt::ComponentBase> component;
};

TEST(CssElaboration, Builds) {
    Css made;
    EXPECT_EQ(made.css().className(), "Component__RD_Halvard_CSS");
}

} // namespace
