#include "platform/dma/DX630x4.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/Remap.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/dma/DX630Component.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;

struct EventLog : zt::EventSourceBase::Consumer {
    std::vector<std::vector<std::string>> events;
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        events.push_back(values);
    }
};

// A remap question as a labeller or the decoder asks it, without a bus behind it.
struct Question : pv::RemapRequest {
    Question(uint64_t at, bool read, uint32_t masterId, uint32_t attributeWord = 0) {
        address = at;
        isRead = read;
        attributes.master_id = masterId;
        attributes.attributes = attributeWord;
        liveAttributes = &attributes;
    }
    pv::Transaction getTransaction() override { return {}; }
    void completeTransaction(pv::Tx_Result) override {}
};

// The composite with a master on its register port and a consumer on some interrupt outputs;
// messages to the parent are recorded, so a fatal one is delivered rather than ending the test.
struct Composite {
    explicit Composite(const zt::Params& params = {}) : made(sim, &DX630x4_ComponentFactoryClass_new, "x4", params) {
        master.port.connect(made.port("devud_register_s"));
        for (uint32_t k : {0u, 3u, 31u, 35u, 70u})
            made.element("irqs", int32_t(k)).connect(irqs[k].port);
        made.engine = std::make_unique<Engine>(*made.component);
        made.engine->port.message.bind(this, [](void* self, const std::string& text, int32_t level) {
            static_cast<Composite*>(self)->messages.emplace_back(level, text);
        });
        made.engine->port.configure(made.params);
        made.engine->port.init();
        made.engine->port.interconnect();
        made.engine->port.reset(0);
        for (auto* t : std::initializer_list<zt::EventSourceBase*>{
                 &x4().interruptTrace(), &x4().interruptLostTrace(), &x4().interruptMasterTrace(),
                 &x4().interruptMasterLostTrace()})
            t->addConsumer(&traces[t->getName()]);
    }
    ~Composite() { made.engine->port.terminate(); }

    Component__DX630x4& x4() { return static_cast<Component__DX630x4&>(*made.component); }
    Component__DX630_DMAC& dmac(uint32_t n) {
        return static_cast<Component__DX630_DMAC&>(*x4().child("dmac" + std::to_string(n)));
    }
    void line(uint32_t n, int32_t i, zt::Signal::State state) {
        const char* port = i < 0 ? "irq_abort_master_port" : "irq_master_port";
        auto* out = static_cast<Signal_93*>(i < 0 ? dmac(n).lookupPort(port) : dmac(n).lookupPortElement(port, i));
        (*out)[proto::Signal::setValue](state);
    }
    std::vector<std::string> fatal() const {
        std::vector<std::string> texts;
        for (const auto& [level, text] : messages)
            if (level == zt::kSeverityFatal)
                texts.push_back(text);
        return texts;
    }

    // The composite finds its controllers by type name.
    struct Registered {
        Registered() { zt::registerComponentType("DX630_DMAC", &DX630_DMAC_ComponentFactoryClass_new); }
    } registered;
    Simulation sim;
    Made made;
    pv::testing::TestMaster master;
    std::map<uint32_t, SignalLog> irqs;
    std::map<std::string, EventLog> traces;
    std::vector<std::pair<int32_t, std::string>> messages;
};

TEST(DX630x4, RegisterPagesDecodeToAControllerAndItsSecurityWindow) {
    Composite c;
    EXPECT_TRUE(c.fatal().empty());
    std::vector<std::string> children;
    for (const zt::ChildRow& row : c.x4().descriptor().children)
        children.push_back(row.name);
    EXPECT_EQ(children, (std::vector<std::string>{"dmac0", "label0", "dmac1", "label1", "dmac2", "label2", "dmac3",
                                                  "label3", "decoder"}));
    struct Case {
        uint64_t address;
        bool nonSecure;
        int32_t output; // -1: no route
        uint64_t page;
    } cases[] = {
        {0x10020, false, 2, 0x0000}, {0x10020, true, 3, 0x0000},  {0x3F020, true, 7, 0xF000},
        {0x110020, false, 2, 0x0000}, {0x40020, false, -1, 0},     {0x0A000, false, 0, 0xA000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        Question q(k.address, true, 0, k.nonSecure ? uint32_t(pv::TransactionAttributes::kNonSecure) : 0u);
        EXPECT_EQ(int32_t(c.x4().decodeRegisterAccess(q)), k.output);
        if (k.output >= 0) {
            EXPECT_EQ(q.remapPageBase, k.page);
        }
    }

    // Through the bus: dmac1's identification through its secure and its non-secure slave.
    EventLog dmac1;
    c.dmac(1).registerReadTrace().addConsumer(&dmac1);
    pv::testing::TestMasterAccess nonSecure;
    nonSecure.attributes.attributes = pv::TransactionAttributes::kNonSecure;
    EXPECT_EQ(c.master.read<uint32_t>(0x10FE0), 0x30u);
    EXPECT_EQ(c.master.read<uint32_t>(0x10FE0, nullptr, nonSecure), 0x30u);
    ASSERT_EQ(dmac1.events.size(), 2u);
    EXPECT_EQ(dmac1.events[0][0], "0");
    EXPECT_EQ(dmac1.events[1][0], "1");
}

TEST(DX630x4, LabellersWriteTheStreamLabelAndNoStreamIdCarriesTheSecurityState) {
    Composite c({{"dmac0_2bit_ssd", "0"},
                 {"dmac1_write_data_streams", "1,2,3,4,5,6,7,0xFFFFffffFFFFffff"},
                 {"dmac1_2bit_ssd", "2"},
                 {"dmac3_read_data_streams", "5:0, 1,2,3,4,5,6,7"}});
    EXPECT_TRUE(c.fatal().empty());
    struct Case {
        uint32_t controller;
        bool read;
        uint32_t masterId;
        uint32_t attributes;
        uint64_t label;
        uint32_t attributesAfter;
    } cases[] = {
        {2, false, 5, 0x400, 45, 0x400},                                          // defaults
        {3, true, 0xFFFF, 0, 67, 0},                                              // a fetch
        {2, false, 0xFFFF, 0, 47, 0},                                             // a write is never a fetch
        {0, true, 0, 0, 0x8000000000000000ull, 0},                                // secure controller
        {3, true, 0, 0x800, 0x4000000000000005ull, 0x800},                        // SubstreamID 0 sets SSV
        {1, false, 7, 0x800, DX630x4StreamLabels::kNoStreamID, 1u << 26},         // root: bits 26 and 11 = 10
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Question q(0x1000, k.read, k.masterId, k.attributes);
        EXPECT_EQ(c.x4().labelTransaction(k.controller, q), 0u);
        EXPECT_EQ(q.attributes.extended_id, k.label);
        EXPECT_EQ(q.attributes.attributes, k.attributesAfter);
    }
}

TEST(DX630x4, InterruptsAreRoutedByIdBaseAndTraced) {
    Composite c({{"dmac0_intack_id_base", "32"},
                 {"dmac1_intack_id_base", "32"},
                 {"master_dmac_intack_id_base", "100"},
                 {"dmac3_intack_id_base", "240"}});
    EXPECT_TRUE(c.fatal().empty());
    c.line(0, 3, zt::Signal::Set);   // id 35 -> element 3
    c.line(1, 3, zt::Signal::Clear); // the same id: the last change wins
    c.line(2, 5, zt::Signal::Set);   // base 0: lost
    c.line(2, -1, zt::Signal::Set);  // abort of dmac2: id 102 -> element 70
    c.line(3, 31, zt::Signal::Set);  // id 271 has no element: lost
    c.line(3, 0, zt::Signal::Set);   // id 240 -> element 208 (no consumer)
    EXPECT_EQ(c.irqs[3].values, (std::vector<zt::Signal::State>{zt::Signal::Set, zt::Signal::Clear}));
    EXPECT_EQ(c.irqs[70].values, (std::vector<zt::Signal::State>{zt::Signal::Set}));
    EXPECT_EQ(c.traces["interrupt"].events,
              (std::vector<std::vector<std::string>>{{"0", "32", "35", "1"}, {"1", "32", "35", "0"},
                                                     {"3", "240", "240", "1"}}));
    EXPECT_EQ(c.traces["interrupt_lost"].events,
              (std::vector<std::vector<std::string>>{{"2", "5", "1"}, {"3", "31", "1"}}));
    EXPECT_EQ(c.traces["interrupt_master"].events, (std::vector<std::vector<std::string>>{{"2", "100", "102", "1"}}));
    // One warning at init names the base that reaches past the outputs.
    size_t warnings = 0;
    for (const auto& [level, text] : c.messages)
        if (level == zt::kSeverityWarning && text.find("dmac3_intack_id_base 240") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1u);
}

TEST(DX630x4, AllBasesZeroLoseEveryChange) {
    Composite c;
    c.line(1, 0, zt::Signal::Set);
    c.line(0, -1, zt::Signal::Set);
    EXPECT_TRUE(c.irqs[0].values.empty());
    EXPECT_EQ(c.traces["interrupt_lost"].events, (std::vector<std::vector<std::string>>{{"1", "0", "1"}}));
    EXPECT_EQ(c.traces["interrupt_master_lost"].events, (std::vector<std::vector<std::string>>{{"0", "1"}}));
}

TEST(DX630x4, EveryInitProblemAppearsInOneFatalMessageWithItsCaret) {
    Composite c({{"dmac1_intack_id_base", "20"},
                 {"master_dmac_intack_id_base", "1"},
                 {"dmac0_read_data_streams", "1,2,3,4,5,6,7"},
                 {"dmac1_write_data_streams", "1,2,3,4,5,6,7,8,"},
                 {"dmac_instruction_read_streams", "0x100000000, 65, 66, 67"}});
    const std::vector<std::string> fatal = c.fatal();
    ASSERT_EQ(fatal.size(), 1u);
    const std::string caretLine = std::string(58 + 15, ' ') + "^-- HERE\n";
    EXPECT_EQ(fatal[0],
              "x4:-\n"
              " dmac1_intack_id_base specified a private peripheral or SGI interrupt number -- should be 0 to ignore "
              "interrupts, or > 31\n"
              " master_dmac_intack_id_base specified a private peripheral or SGI interrupt number -- should be 0 to "
              "ignore interrupts, or > 31\n"
              "dmac0_read_data_streams: Doesn't have eight pairs describing each of the channels.\n"
              "dmac1_write_data_streams: Had trouble parsing the string '1,2,3,4,5,6,7,8,'\n" +
                  caretLine +
                  "dmac_instruction_read_streams: dmac 0 has a streamid of 4294967296 which is > 32 bits.\n");
}

TEST(DX630x4, ControllersStartStoppedAndNonSecureUnlessTheHostSaysOtherwise) {
    Composite c({{"dmac2.p_controller_boots", "true"}, {"dmac2.p_reset_pc", "0"}});
    EXPECT_FALSE(c.dmac(0).boolParameter("p_controller_boots"));
    EXPECT_TRUE(c.dmac(0).boolParameter("p_controller_nsecure"));
    EXPECT_TRUE(c.dmac(2).boolParameter("p_controller_boots"));
    EXPECT_EQ(c.dmac(0).engine().readRegister(0x000, false), 1u << 9) << "stopped, non-secure";
}

TEST(DX630x4, ParametersClampAndAnswerByIdWithTheCompositesName) {
    Composite c({{"dmac0_intack_id_base", "300"}, {"dmac1_intack_id_base", "-5"}, {"dmac1_ssd", "FALSE"}});
    auto& x = c.x4();
    EXPECT_EQ(x.intParameter("dmac0_intack_id_base"), 255);
    EXPECT_EQ(x.intParameter("dmac1_intack_id_base"), 0);
    EXPECT_FALSE(x.boolParameter("dmac1_ssd"));
    uint64_t value = 0;
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(&x, 0x10000121, &value), 0);
    EXPECT_EQ(value, 0xFFFFFFFFFFFFFFFFull) << "a 2-bit state reads back sign-extended";
    testing::internal::CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&x, 0x10000112, &value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__DX630x4::parameter_write_func: undefined parameter id '0x10000112'\n");
    std::string text = "NoStreamID";
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteStringFunc(&x, 0x10000112, &text), 0);
    EXPECT_EQ(x.parameterId("dmac3_2bit_ssd"), 0x10000122u);

    zt::ComponentFactory* factory = DX630x4_ComponentFactoryClass_new();
    const zt::ComponentFactory::TargetEntry* own = factory->lookupTargetInfo("");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->parameterCount, 22u);
    EXPECT_STREQ(own->targetInfo->targetName, "DX630x4");
    EXPECT_NE(factory->lookupTargetInfo("dmac3"), nullptr);
    EXPECT_NE(factory->lookupTargetInfo("dmac3.timer"), nullptr);
    factory->release();
}

} // namespace
