#include "platform/socperiph/Labeller.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusMapper.h"
#include "vuruvi/Dovi.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using vuruvi::DOVI_PARAM_BOOL;
using vuruvi::DOVI_PARAM_INT;
using zt::ParameterStorage;

constexpr const char* kLabelNames[] = {"label", "dx630_data_label", "dx630_ns_instruction_label",
                                       "dx630_s_instruction_label"};
constexpr uint32_t kInstruction = 0xFFFF; // the low half of MasterID of a DX630 instruction fetch

zt::ComponentFactory* modifierFactory() { return pv::createDEVudModifierFactory(); }
zt::ComponentFactory* mapperFactory() { return pv::createDEVudMapperFactory(); }

zt::ComponentDescriptor describe(const char* type, const char* child, zt::ComponentFactory* (*factory)(),
                                 bool productVersion, std::vector<zt::ParameterRow> parameters) {
    zt::ComponentDescriptor d;
    d.type = type;
    d.description = "";
    PropertyValues properties{type, "", "Bus"};
    if (productVersion)
        properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = std::move(parameters);
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>},
               {"devud_m", &zt::makePort<DEVud_93>},
               {"mapper_control", &zt::makePort<DEVudMapperControl_93>, 0, true}};
    d.children = {{child, factory, {}}};
    const std::string out = std::string(child) + (factory == &mapperFactory ? ".devud_m[0]" : ".devud_m");
    d.connections = {{"devud_s", keepText(std::string(child) + ".devud_s")},
                     {keepText(std::string(child) + ".control"), "mapper_control"},
                     {keepText(out), "devud_m"}};
    return d;
}

const LabellerType kLabeller{
    describe("Labeller", "pvbusmodifier", &modifierFactory, true,
             {{"label", DOVI_PARAM_INT, 0, 0, 0xFFFF, "0",
               "The label to apply to all transactions flowing through the labeller", false, true, 0x10000097,
               ParameterStorage::U32}}),
    "pvbusmodifier",
    [](const LabellerComponent& l, const pv::TransactionAttributes&) { return l.labelParameter("label"); }};

const LabellerType kLabellerForDX630{
    describe("LabellerForDX630", "pvbusmapper", &mapperFactory, false,
             {{"dx630_discriminate_data_channels", DOVI_PARAM_BOOL, 0, std::numeric_limits<int64_t>::min(),
               std::numeric_limits<int64_t>::max(), "false",
               "Discriminate between DX630 data channels. Channel ID is added to the data label.", false, false,
               0x100001A1, ParameterStorage::Bool},
              {"dx630_data_label", DOVI_PARAM_INT, 0, 0, 0xFFFF, "0",
               "The label to apply to all _data_ transactions flowing through the labeller. Used as a base value in "
               "conjunction with the channel ID if data-channel discrimination is enabled.",
               false, true, 0x100001B7, ParameterStorage::U32},
              {"dx630_ns_instruction_label", DOVI_PARAM_INT, 0, 0, 0xFFFF, "0",
               "The label to apply to all non-secure _instructions_ transactions flowing through the labeller", false,
               true, 0x100001A2, ParameterStorage::U32},
              {"dx630_s_instruction_label", DOVI_PARAM_INT, 0, 0, 0xFFFF, "0",
               "The label to apply to all secure _instructions_ transactions flowing through the labeller", false,
               true, 0x100001A3, ParameterStorage::U32}}),
    "pvbusmapper",
    [](const LabellerComponent& l, const pv::TransactionAttributes& a) -> uint16_t {
        const uint32_t low = a.master_id & 0xFFFF;
        if (low == kInstruction)
            return l.labelParameter(a.has(pv::TransactionAttributes::kNonSecure) ? "dx630_ns_instruction_label"
                                                                                 : "dx630_s_instruction_label");
        const uint16_t data = l.labelParameter("dx630_data_label");
        return l.discriminateChannels() ? uint16_t(data + low) : data;
    }};

template <const LabellerType& Type>
class LabellerFactory : public zt::DescriptorComponentFactory {
public:
    LabellerFactory() : zt::DescriptorComponentFactory(Type.descriptor) {}
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new LabellerComponent(Type, instanceName, context, params);
    }
};

} // namespace

LabellerComponent::LabellerComponent(const LabellerType& type, const std::string& instanceName,
                                     zt::SimulationContext* context, const zt::Params& params)
    : zt::DescriptorComponent(type.descriptor, instanceName.c_str(), context, params), type_(type) {
    for (size_t i = 0; i < std::size(kLabelNames); ++i)
        for (const zt::ParameterRow& row : type.descriptor.parameters)
            if (std::strcmp(row.name, kLabelNames[i]) == 0)
                labels_[i] = static_cast<uint16_t>(std::clamp<int64_t>(intParameter(row.name), 0, 0xFFFF));
    for (const zt::ParameterRow& row : type.descriptor.parameters)
        if (std::strcmp(row.name, "dx630_discriminate_data_channels") == 0)
            discriminate_ = boolParameter(row.name);
    (*static_cast<DEVudMapperControl_93*>(internalPort("mapper_control")))[proto::DEVudMapperControl::remap]
        .bind<&LabellerComponent::remap>(this);
}

LabellerComponent::~LabellerComponent() = default;

uint16_t LabellerComponent::labelParameter(const char* name) const {
    for (size_t i = 0; i < std::size(kLabelNames); ++i)
        if (std::strcmp(name, kLabelNames[i]) == 0)
            return labels_[i];
    return 0;
}

// The label replaces bits 31:16 of MasterID in the attributes the route carries on.
uint32_t LabellerComponent::remap(pv::RemapRequest& request) {
    pv::TransactionAttributes& a = request.liveAttributes ? *request.liveAttributes : request.attributes;
    const uint16_t label = type_.label(*this, a);
    a.master_id = uint32_t(label) << 16 | (a.master_id & 0xFFFF);
    return 0;
}

zt::ComponentFactory* Labeller_ComponentFactoryClass_new() { return new LabellerFactory<kLabeller>(); }
zt::ComponentFactory* LabellerForDX630_ComponentFactoryClass_new() { return new LabellerFactory<kLabellerForDX630>(); }

} // namespace Tovo4_RD_Halvard_NMS
