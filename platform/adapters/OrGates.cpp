#include "platform/adapters/OrGates.h"

#include "framework/corvan/DescriptorFactory.h"
#include "platform/adapters/AdapterShape.h"

#include <iostream>
#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::ParameterStorage;

// What the gate prints at diagnostics 4.
enum class Printout { None, WithPath, Grouped };

struct GateShape {
    uint32_t inputs;
    std::vector<const char*> outputs;
    Printout printout;
    // Inputs are cores of clusters (max_cores_per_cluster slots, num_cores used); each output
    // ORs the cores numbered from 32 times its index.
    bool clustered;
    zt::ComponentDescriptor descriptor;
};

void clearGate(zt::DescriptorComponent& c);
void refreshGate(zt::DescriptorComponent& c, const char*);

const zt::ComponentBehaviours kGateBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = &clearGate;
    b.parameterWritten = &refreshGate;
    return b;
}();

zt::ComponentDescriptor describe(const adapters::Identity& identity, std::vector<zt::ParameterRow> parameters,
                                 const std::vector<const char*>& outputs, uint32_t inputs) {
    zt::ComponentDescriptor d = adapters::describeIdentity(identity);
    d.parameters = std::move(parameters);
    for (const char* output : outputs)
        d.ports.push_back({output, &zt::makePort<Signal_93>});
    d.ports.push_back({"input", &zt::makePort<Signal_93>, inputs});
    d.behaviours = &kGateBehaviours;
    return d;
}

const GateShape kOrGate{16, {"output"}, Printout::None, false,
                        describe({"OrGate", "Signals", "Or Gate", true}, {}, {"output"}, 16)};

const GateShape kWideOrGate{
    8, {"output"}, Printout::WithPath, false,
    describe({"WideOrGate", "Other", "Or Gate with up to 8 inputs"}, {adapters::diagnosticsRow()}, {"output"}, 8)};

const GateShape kWideOrGate12x4 = [] {
    const std::vector<const char*> outputs{"output1", "output2", "output3"};
    auto cores = [](const char* name, uint32_t id, const char* description) {
        return adapters::integerRow(name, id, ParameterStorage::U32, 4, 1, 8, "4", description);
    };
    return GateShape{96, outputs, Printout::Grouped, true,
                     describe({"WideOrGate_12x4", "Other", "Or Gate with up to 48 inputs and support to num_cores"},
                              {cores("num_cores", 0x1000005A, "Number of cores in cluster"),
                               adapters::diagnosticsRow(),
                               cores("max_cores_per_cluster", 0x100000D5, "Max number of cores per cluster")},
                              outputs, 96)};
}();

const char* stateName(uint32_t value) { return value == zt::Signal::Set ? "Set" : "Clear"; }
const char* lowerName(uint32_t value) { return value == zt::Signal::Set ? "set" : "clear"; }

class Gate : public zt::DescriptorComponent {
public:
    Gate(const GateShape& shape, const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : zt::DescriptorComponent(shape.descriptor, name.c_str(), context, params), shape_(shape),
          inputs_(shape.inputs, zt::Signal::Clear), outputs_(shape.outputs.size(), zt::Signal::Clear),
          path_(adapters::pathOf(*this)) {
        refreshParameters();
        bindings_.reserve(shape.inputs);
        for (uint32_t i = 0; i < shape.inputs; ++i) {
            bindings_.push_back({this, i});
            auto& port = static_cast<Signal_93&>(findPortElement("input", static_cast<int32_t>(i)));
            port[proto::Signal::setValue].bind(&bindings_.back(), [](void* self, zt::Signal::State state) {
                auto* binding = static_cast<Binding*>(self);
                binding->gate->setInput(binding->index, state);
            });
        }
    }

    // The values an input change reads, kept out of the parameter lookup; the rows' ranges keep
    // the counts at 1 or more.
    void refreshParameters() {
        diagnostics_ = static_cast<uint32_t>(intParameter("diagnostics"));
        slots_ = static_cast<uint32_t>(intParameter("max_cores_per_cluster"));
        cores_ = static_cast<uint32_t>(intParameter("num_cores"));
    }

    // Init forgets every value and sends nothing: outputs stay Clear until an input is Set.
    void clear() {
        std::fill(inputs_.begin(), inputs_.end(), zt::Signal::Clear);
        std::fill(outputs_.begin(), outputs_.end(), zt::Signal::Clear);
    }

private:
    struct Binding {
        Gate* gate;
        uint32_t index;
    };

    bool printing() const { return shape_.printout != Printout::None && diagnostics_ == 4; }
    uint32_t slots() const { return slots_; }
    uint32_t cores() const { return cores_; }
    // The output a clustered input belongs to, by its core number; slots beyond num_cores none.
    uint32_t outputOf(uint32_t index) const {
        if (!shape_.clustered)
            return 0;
        if (index % slots() >= cores())
            return UINT32_MAX;
        const uint32_t core = index % slots() + index / slots() * cores();
        return std::min<uint32_t>(core / 32, static_cast<uint32_t>(shape_.outputs.size()) - 1);
    }
    std::string prefix() const { return shape_.printout == Printout::WithPath ? path_ : std::string("WideOrGate"); }

    void setInput(uint32_t index, zt::Signal::State value) {
        const bool print = printing();
        if (print)
            std::cout << (shape_.printout == Printout::WithPath ? path_ + "::setvalue(" : "WideOrGate::setvalue(")
                      << index << "," << stateName(value) << ")\n";
        if (inputs_[index] == value)
            return;
        inputs_[index] = value;
        const uint32_t output = outputOf(index);
        if (output == UINT32_MAX)
            return;
        // Examined in input order up to the first Set input of the output's group.
        zt::Signal::State result = zt::Signal::Clear;
        for (uint32_t i = 0; i < shape_.inputs && result != zt::Signal::Set; ++i) {
            if (outputOf(i) != output)
                continue;
            if (print)
                std::cout << prefix() << " using input " << i << " which is " << lowerName(inputs_[i]) << "\n";
            if (inputs_[i] == zt::Signal::Set)
                result = zt::Signal::Set;
        }
        if (print)
            std::cout << prefix() << " calculation returned " << stateName(result) << "\n";
        if (outputs_[output] == result)
            return;
        outputs_[output] = result;
        auto& send = portAs<Signal_93>(*this, shape_.outputs[output])[proto::Signal::setValue];
        if (!send.isBound())
            return;
        if (print)
            std::cout << prefix() << returning(output) << stateName(result) << "\n";
        send(result);
    }

    const char* returning(uint32_t output) const {
        if (shape_.printout == Printout::WithPath)
            return " returning ";
        static const char* const kGroups[] = {" returning (1-32) ", " returning (33-64) ", " returning (65-96) "};
        return kGroups[output];
    }

    const GateShape& shape_;
    std::vector<zt::Signal::State> inputs_;
    // One stored value per output: a change of one output is never judged against another's.
    std::vector<zt::Signal::State> outputs_;
    std::string path_;
    std::vector<Binding> bindings_;
    uint32_t diagnostics_ = 0;
    uint32_t slots_ = 1;
    uint32_t cores_ = 1;
};

void clearGate(zt::DescriptorComponent& c) { static_cast<Gate&>(c).clear(); }
void refreshGate(zt::DescriptorComponent& c, const char*) { static_cast<Gate&>(c).refreshParameters(); }

template <const GateShape& Shape>
class GateFactory : public zt::DescriptorComponentFactory {
public:
    GateFactory() : zt::DescriptorComponentFactory(Shape.descriptor) {}
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new Gate(Shape, name, context, params);
    }
};

} // namespace

zt::ComponentFactory* OrGate_ComponentFactoryClass_new() { return new GateFactory<kOrGate>(); }
zt::ComponentFactory* WideOrGate_ComponentFactoryClass_new() { return new GateFactory<kWideOrGate>(); }
zt::ComponentFactory* WideOrGate_12x4_ComponentFactoryClass_new() { return new GateFactory<kWideOrGate12x4>(); }

} // namespace Tovo4_RD_Halvard_NMS
