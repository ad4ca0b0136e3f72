#include "platform/top/TopComponent.h"

#include "platform/board/Board.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/devud/BusLogger.h"
#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"
#include "platform/units/UnitTypes.h"
#include "vuruvi/Dovi.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using glue::proto::LCD;
using glue::proto::Signal;

std::string portName(const char* instance, const char* port, int32_t index) {
    std::string name = *instance ? std::string(instance) + "." + port : std::string(port);
    return index < 0 ? name : name + "[" + std::to_string(index) + "]";
}

// The netlist's statements as connection rows, ranges expanded element by element.
std::vector<zt::ConnectionRow> connectionRows() {
    std::vector<zt::ConnectionRow> rows;
    for (const NetRow& net : topNetlist()) {
        const int32_t last = net.sourceFirst < 0 ? net.sourceFirst : net.sourceLast;
        for (int32_t i = net.sourceFirst; i <= last; ++i) {
            for (uint32_t f = 0; f < net.fan; ++f) {
                const int32_t to = net.destinationFirst < 0
                                       ? -1
                                       : net.destinationFirst + static_cast<int32_t>(net.fan) * (i - net.sourceFirst) +
                                             static_cast<int32_t>(f);
                rows.push_back({keepText(portName(net.source, net.sourcePort, i)),
                                keepText(portName(net.destination, net.destinationPort, to))});
            }
        }
    }
    return rows;
}

// The two display controllers' inputs: only the one displayController names reaches the LCD.
template <int32_t Index>
class DisplayIn : public LCD_93 {
public:
    DisplayIn() {
        (*this)[LCD::lock].bind(this, &DisplayIn::lock);
        (*this)[LCD::unlock].bind(this, &DisplayIn::unlock);
        (*this)[LCD::update].bind(this, &DisplayIn::update);
        (*this)[LCD::setPreferredLayout].bind(this, &DisplayIn::setPreferredLayout);
    }
    zt::DescriptorComponent* top = nullptr;
    LCD_93* out = nullptr;

private:
    static DisplayIn& self(void* port) { return *static_cast<DisplayIn*>(port); }
    bool owns() const { return top && top->intParameter("displayController") == Index; }

    static const VisRasterLayout* lock(void* port) {
        DisplayIn& in = self(port);
        if (in.owns())
            return (*in.out)[LCD::lock].isBound() ? (*in.out)[LCD::lock]() : nullptr;
        if (in.top && in.top->intParameter("diagnostics") != 0)
            in.top->report(zt::kSeverityWarning,
                           "Display controller " + std::to_string(Index) +
                               " attempted to lock the LCD, but ownership is with controller " +
                               std::to_string(in.top->intParameter("displayController")));
        return nullptr;
    }
    static void unlock(void* port) {
        DisplayIn& in = self(port);
        if (in.owns() && (*in.out)[LCD::unlock].isBound())
            (*in.out)[LCD::unlock]();
    }
    static void update(void* port, int x, int y, uint32_t width, uint32_t height) {
        DisplayIn& in = self(port);
        if (in.owns() && (*in.out)[LCD::update].isBound())
            (*in.out)[LCD::update](x, y, width, height);
    }
    static void setPreferredLayout(void* port, uint32_t width, uint32_t height, uint32_t depth) {
        DisplayIn& in = self(port);
        if (in.owns() && (*in.out)[LCD::setPreferredLayout].isBound())
            (*in.out)[LCD::setPreferredLayout](width, height, depth);
    }
};

// The dashboard's power-on reset button, announced and passed on to the reset OR gate.
class ButtonIn : public Signal_93 {
public:
    ButtonIn() { at<Signal::setValue>().bind(this, &ButtonIn::setValue); }
    zt::DescriptorComponent* top = nullptr;
    Signal_93* out = nullptr;

private:
    static void setValue(void* port, zt::Signal::State state) {
        ButtonIn& in = *static_cast<ButtonIn*>(port);
        if (!in.top)
            return;
        if (in.top->intParameter("diagnostics") != 0)
            in.top->report(zt::kSeverityInfo,
                           std::string("Power-On Reset button ") + (state == zt::Signal::Set ? "Set" : "Clear"));
        if ((*in.out)[Signal::setValue].isBound())
            (*in.out)[Signal::setValue](state);
    }
};

template <class P>
P& internal(zt::DescriptorComponent& top, const char* name) {
    return *static_cast<P*>(top.internalPort(name));
}

void construct(zt::DescriptorComponent& top) {
    auto& out = internal<LCD_93>(top, "display_out");
    auto& in0 = internal<DisplayIn<0>>(top, "display_in[0]");
    auto& in1 = internal<DisplayIn<1>>(top, "display_in[1]");
    in0.top = in1.top = &top;
    in0.out = in1.out = &out;
    auto& button = internal<ButtonIn>(top, "poreset_button_in");
    button.top = &top;
    button.out = &internal<Signal_93>(top, "poreset_button_out");
}

void init(zt::DescriptorComponent& top) {
    const bool diagnostics = top.intParameter("diagnostics") != 0;
    if (diagnostics)
        top.report(zt::kSeverityInfo, std::string("Running Reference Design ") + kVariantLabel + "\nDisplay controller " +
                                          std::to_string(top.intParameter("displayController")) + " owns the LCD");
    top.walk(&zt::ZTControlProtocol::init);
    if (diagnostics)
        top.report(zt::kSeverityInfo, std::string("RD ") + kVariantLabel + "init() done");
}

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.construct = &construct;
    b.init = &init;
    b.initPlacement = zt::Placement::OwnRoutine;
    return b;
}();

zt::ComponentFactory* newLoggerFactory() { return new pv::DEVudLoggerFactory; }

const char kDescription[] =
    "Top level component of the reference design platform models of the RD-Halvard and RD-Halvard-Lite platforms.";

struct TopFilter {
    ParameterFilterRow row;
    std::unique_ptr<ParameterFilter> filter;
    std::vector<zt::ChildSetting> settings;
};

// One table serves both: the filter the factory publishes through and the settings the top
// writes into the child's share.
const TopFilter* filterOf(const char* child) {
    static const std::deque<TopFilter> all = [] {
        std::deque<TopFilter> made;
        for (const FilteredChild& filtered : topChildFilters()) {
            TopFilter& f = made.emplace_back();
            f.row = {"Tovo4_RD_Halvard", filtered.child, {}};
            for (const ChildParameter& p : filtered.parameters) {
                f.row.entries.push_back({p.name, p.kind, p.definition, p.text ? p.text : p.ownParameter});
                f.settings.push_back({p.name, p.text, p.ownParameter});
            }
            f.filter = std::make_unique<ParameterFilter>(f.row);
        }
        return made;
    }();
    for (const TopFilter& f : all)
        if (std::string(f.row.child) == child)
            return &f;
    return nullptr;
}

zt::ChildRow childRow(const char* name, const char* type) {
    zt::ChildRow row{name, nullptr, {}, nullptr, type};
    if (const TopFilter* f = filterOf(name)) {
        row.settings = f->settings;
        row.filter = f->filter.get();
    }
    return row;
}

zt::ComponentDescriptor buildDescriptor() {
    using vuruvi::DOVI_PARAM_BOOL;
    using vuruvi::DOVI_PARAM_INT;
    using zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = "Tovo4_RD_Halvard";
    d.properties = standardProperties({"Tovo4_RD_Halvard", kDescription, "System"});
    d.description = kDescription;
    d.parameters = {
        {"displayController", DOVI_PARAM_INT, 0, 0, 1, "0", "Display controller source (0=Daylen0, 1=Daylen1)",
         false, false, 0x10000000, ParameterStorage::U8},
        {"diagnostics", DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false, 0x10000001, ParameterStorage::U32},
        {"num_clusters", DOVI_PARAM_INT, 2, 1, 2, "2", "Number of Clusters", false, false, 0x10000002,
         ParameterStorage::U32},
        {"disable_visualisation", DOVI_PARAM_BOOL, 0, INT64_MIN, INT64_MAX, "false", "Enable/disable visualisation",
         false, false, 0x10000003, ParameterStorage::Bool},
    };
    d.ports = {
        {"poreset_button_out", &zt::makePort<Signal_93>, 0, true},
        {"poreset_button_in", &zt::makePort<ButtonIn>, 0, true},
        {"display_out", &zt::makePort<LCD_93>, 0, true},
        {"display_in[0]", &zt::makePort<DisplayIn<0>>, 0, true},
        {"display_in[1]", &zt::makePort<DisplayIn<1>>, 0, true},
    };
    d.children = {
        childRow("css", "RD_Halvard_CSS"),
        childRow("soc", "Tovo4_SoC"),
        childRow("scc", "Merrow_SoC_SCC"),
        childRow("scp_scc", "Pellix_SCP_SCC"),
        childRow("mcp_scc", "Merrow_MCP_SCC"),
        childRow("board", "Tovo3_Board"),
        childRow("vis_daylen", "Visualisation_sdl2"),
        childRow("vis_dashboard", "Visualisation_sdl2"),
        childRow("resetOrGate", "WideOrGate"),
        childRow("pci", "ZeveDoriduviVORIRUZ"),
        {"pci_logger", &newLoggerFactory, {}},
    };
    d.connections = connectionRows();
    d.behaviours = &kBehaviours;
    return d;
}

} // namespace

const zt::ComponentDescriptor& topDescriptor() {
    static const zt::ComponentDescriptor descriptor = buildDescriptor();
    return descriptor;
}

zt::ComponentFactory* Tovo4_RD_Halvard_ComponentFactoryClass_new() {
    registerTopType();
    return new zt::DescriptorComponentFactory(topDescriptor());
}

void registerTopType() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerBoardTypes();  // the unit tables' types, then the real board over its placeholder
        zt::registerComponentType("Tovo4_RD_Halvard", zt::descriptorFactoryMaker(topDescriptor()));
    });
}

} // namespace Tovo4_RD_Halvard_NMS
