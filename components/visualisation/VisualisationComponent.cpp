#include "components/visualisation/VisualisationComponent.h"

#include <cstdlib>

#include <chrono>
#include <cstdio>
#include <thread>

#include "components/visualisation/DashboardLayout.h"
#include "components/visualisation/GUIPoll.h"
#include "components/visualisation/VisEventRecorder.h"
#include "framework/component/Component.h"
#include "framework/timing/ClockTimer.h"
#include "framework/component/ParameterFilter.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;
constexpr const char* kType = "Visualisation_sdl2";
constexpr const char* kDescription = "Display window for KD using sdl2 Visualisation library.";
constexpr uint32_t kTimerTicks = 5;  // of the 50 Hz clock: 100 ms of simulated time

using Self = Component__Visualisation_sdl2;
Self& self(zt::DescriptorComponent& c) { return static_cast<Self&>(c); }

zt::ParameterRow textParameter(const char* name, uint32_t id, const char* value, const char* description) {
  return {name, vuruvi::DOVI_PARAM_STRING, 0, kLowest, kHighest, value, description, false, false, id};
}
zt::ParameterRow flagParameter(const char* name, uint32_t id, const char* description) {
  return {name, vuruvi::DOVI_PARAM_BOOL, 0, kLowest, kHighest, "false", description, false, false, id};
}
zt::ParameterRow intParameter(const char* name, uint32_t id, int64_t value, int64_t minimum, int64_t maximum,
                              const char* text, const char* description) {
  return {name, vuruvi::DOVI_PARAM_INT, value, minimum, maximum, text, description,
          false, true, id, zt::ParameterStorage::S32};
}

std::vector<zt::ParameterRow> parameterRows() {
  std::vector<zt::ParameterRow> rows = {
      intParameter("trap_key", 0x100001E4, 74, kLowest, kHighest, "74",
                   "Trap key that works with left Ctrl to toggle mouse display."),
      flagParameter("rate_limit-enable", 0x100001E5, "Rate limit simulation."),
      flagParameter("disable_visualisation", 0x10000003, "Enable/disable visualisation"),
      textParameter("window_title", 0x100001E6, "Zararad - %cpu%",
                    "Window title(%cpu% will be replaced by css_spec)"),
      textParameter("css_spec", 0x1000000B, "Wendrel mid", "Platform specification displayed in window title"),
      textParameter("cluster0_name", 0x1000000D, "", "Cluster0 name"),
      textParameter("cluster1_name", 0x1000000E, "", "Cluster1 name"),
  };
  for (unsigned i = 2; i < 16; ++i) {
    const std::string name = "cluster" + std::to_string(i) + "_name";
    rows.push_back(textParameter(keepText(name), 0x100001E7 + (i - 2), "",
                                 keepText("Cluster" + std::to_string(i) + " name")));
  }
  const std::vector<zt::ParameterRow> rest = {
      flagParameter("display_poreset_button", 0x1000000F, "Display power-on reset button"),
      intParameter("diagnostics", 0x10000001, 0, 0, 4, "0", "Diagnostics"),
      textParameter("scp_name", 0x10000013, "SCP: Talvo-J4", "SCP name"),
      textParameter("mcp_name", 0x10000010, "MCP: Talvo-J4", "MCP name"),
      intParameter("num_cps", 0x10000011, 1, kLowest, kHighest, "0x1", "Number of Control Processors"),
      intParameter("display_object", 0x1000000C, 0, 0, 2, "0",
                   "Display objects: LCD only (1), status only (2), or both (0)"),
      textParameter("platform_name", 0x10000009, "Application Processors", "Platform Name"),
      flagParameter("per_core_clock", 0x10000012, "Per-core clock connection"),
      flagParameter("is_heterogeneous_cluster", 0x100001F5, "Is Heterogeneous cluster"),
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

// Published in this order; the internal ones after them.
std::vector<zt::PortRow> portRows() {
  std::vector<zt::PortRow> rows = {
      {"lcd_layout", &zt::makePort<LCDLayoutInfo_93>},
      {"lcd", &zt::makePort<LCD_93>},
      {"clock_50Hz", &zt::makePort<ClockSignal_93>},
      {"touch_screen", &zt::makePort<MouseStatus_93>},
  };
  for (unsigned i = 0; i < 16; ++i)
    rows.push_back({keepText("cluster" + std::to_string(i) + "_ticks"), &zt::makePort<InstructionCount_93>, 16});
  const std::vector<zt::PortRow> middle = {
      {"scp_ticks", &zt::makePort<InstructionCount_93>},
      {"mcp_ticks", &zt::makePort<InstructionCount_93>},
      {"poreset", &zt::makePort<Signal_93>},
      {"keyboard", &zt::makePort<KeyboardStatus_93>},
      {"mouse", &zt::makePort<MouseStatus_93>},
      {"cluster_freq", &zt::makePort<ValueState_93>, 16},
      {"scp_freq", &zt::makePort<ValueState_93>},
      {"mcp_freq", &zt::makePort<ValueState_93>},
      {"sys_temperature", &zt::makePort<ValueState_93>, 16},
  };
  rows.insert(rows.end(), middle.begin(), middle.end());
  for (unsigned i = 0; i < 16; ++i)
    rows.push_back({keepText("c" + std::to_string(i) + "_core_freq"), &zt::makePort<ValueState_93>, 16});
  const std::vector<zt::PortRow> internal = {
      {"timer_callback", &zt::makePort<TimerCallback_93>, 0, true},
      // The idler's own port class, so the two ends match behaviour for behaviour.
      {"gui_callback", &zt::makePort<visualisation::GUIPollCallback>, 0, true},
      {"recorder_control", &zt::makePort<VisEventRecorderProtocol_93>, 0, true},
      {"timer_control", &zt::makePort<TimerControl_93>, 0, true},
  };
  rows.insert(rows.end(), internal.begin(), internal.end());
  return rows;
}

zt::ComponentFactory* newGUIPollFactory() { return visualisation::createGUIPollFactory(); }

// The idler publishes its delay under this definition; has_gui is the component's to set.
const ParameterFilter kIdlerFilter(ParameterFilterRow{
    kType,
    "idler",
    {{"delay_ms", ParameterFilterEntry::Kind::Redefaulted,
      {0x100001F6, "delay_ms", vuruvi::DOVI_PARAM_INT,
       "Determines the period, in milliseconds of real time, between gui_callback() calls.", 0, kLowest, kHighest,
       50, "50"}},
     {"has_gui", ParameterFilterEntry::Kind::Fixed,
      {0x100001F7, "has_gui", vuruvi::DOVI_PARAM_BOOL, "Set to false if GUI is disabled.", 0, kLowest, kHighest, 1,
       "true"},
      "1"}}});

const zt::ComponentBehaviours kBehaviours = [] {
  zt::ComponentBehaviours b;
  b.init = [](zt::DescriptorComponent& c) { self(c).initDashboard(); };
  b.reset = [](zt::DescriptorComponent& c, int32_t) { self(c).resetDashboard(); };
  b.terminate = [](zt::DescriptorComponent& c) { self(c).destroyDashboard(); };
  b.initPlacement = zt::Placement::AfterWalk;
  b.resetPlacement = zt::Placement::AfterWalk;
  // The window goes before the children: the idler's thread may still ask for a callback.
  b.terminatePlacement = zt::Placement::BeforeWalk;
  return b;
}();

zt::ComponentDescriptor describe() {
  zt::ComponentDescriptor d;
  d.type = kType;
  PropertyValues properties{kType, kDescription};
  properties.componentType = "Peripheral";
  d.properties = standardProperties(properties);
  d.description = kDescription;
  d.parameters = parameterRows();
  d.ports = portRows();
  zt::ChildRow idler{"idler", &newGUIPollFactory, {}, &kIdlerFilter};
  idler.settings = {{"delay_ms", nullptr, nullptr}, {"has_gui", nullptr, "disable_visualisation", true}};
  d.children = {idler,
                {"timer", &zt::createClockTimerFactory, {}},
                {"recorder", &VisEventRecorder_ComponentFactoryClass_new, {}}};
  d.connections = {
      {"idler.gui_callback", "gui_callback"},  {"clock_50Hz", "timer.clk_in"},
      {"timer.timer_callback", "timer_callback"}, {"recorder_control", "recorder.control"},
      {"timer_control", "timer.timer_control"},
  };
  d.behaviours = &kBehaviours;
  return d;
}

const zt::ComponentDescriptor kVisualisation = describe();

template <class P>
P& own(zt::DescriptorComponent& c, const char* name) {
  return *static_cast<P*>(c.internalPort(name));
}
template <class P>
P& element(zt::DescriptorComponent& c, const std::string& name, unsigned index) {
  return static_cast<P&>(c.findPortElement(name, static_cast<int32_t>(index)));
}

}  // namespace

Component__Visualisation_sdl2::Component__Visualisation_sdl2(const std::string& instanceName,
                                                             zt::SimulationContext* context,
                                                             const zt::Params& params)
    : zt::DescriptorComponent(kVisualisation, instanceName.c_str(), context, params) {
  auto& lcd = portAs<LCD_93>(*this, "lcd");
  lcd[proto::LCD::lock].bind<&Self::lcdLock>(this);
  lcd[proto::LCD::unlock].bind<&Self::lcdUnlock>(this);
  lcd[proto::LCD::update].bind<&Self::lcdUpdate>(this);
  lcd[proto::LCD::setPreferredLayout].bind<&Self::setPreferredLayout>(this);
  portAs<ValueState_93>(*this, "scp_freq")[proto::ValueState::setValue].bind<&Self::setScpFrequency>(this);
  portAs<ValueState_93>(*this, "mcp_freq")[proto::ValueState::setValue].bind<&Self::setMcpFrequency>(this);
  auto bindArray = [&](const std::string& name, int array) {
    for (unsigned i = 0; i < kArray; ++i) {
      elements_.push_back({this, array, i});
      element<ValueState_93>(*this, name, i)[proto::ValueState::setValue].bind(&elements_.back(), &Self::setElement);
    }
  };
  bindArray("cluster_freq", -1);
  bindArray("sys_temperature", -2);
  for (int n = 0; n < static_cast<int>(kArray); ++n) bindArray("c" + std::to_string(n) + "_core_freq", n);
  own<TimerCallback_93>(*this, "timer_callback")[proto::TimerCallback::signal].bind<&Self::timerSignal>(this);
  own<visualisation::GUIPollCallback>(*this, "gui_callback").gui_callback.bind<&Self::guiCallback>(this);
  own<VisEventRecorderProtocol_93>(*this, "recorder_control")[proto::VisEventRecorderProtocol::processEvents]
      .bind<&Self::processEvents>(this);
  // The first core of cluster 0 counts the recorder's instructions.
  if (zt::ComponentBase* recorder = child("recorder"))
    findPortElement("cluster0_ticks", 0).connect(recorder->findPort("ticks"));
}

Component__Visualisation_sdl2::~Component__Visualisation_sdl2() {
  dashboard_.reset();
  window_.reset();
}

InstructionCount_93& Component__Visualisation_sdl2::ticks(unsigned cluster, unsigned core) {
  return element<InstructionCount_93>(*this, "cluster" + std::to_string(cluster) + "_ticks", core);
}

InstructionCount_93& Component__Visualisation_sdl2::controlProcessor(unsigned cp) {
  return portAs<InstructionCount_93>(*this, cp == 0 ? "scp_ticks" : "mcp_ticks");
}

void Component__Visualisation_sdl2::initDashboard() {
  visualisation::DashboardSettings s;
  numClusters_ = 0;
  for (unsigned i = 0; i < kArray; ++i) {
    int cores = 0;
    for (unsigned j = 0; j < kArray; ++j)
      if (coreConnected(i, j)) cores = static_cast<int>(j) + 1;
    s.coreCounts[i] = cores;
    if (cores > 0) ++numClusters_;
    s.clusterNames[i] = stringParameter("cluster" + std::to_string(i) + "_name");
    temperatures_[i] = 0;
  }
  if (boolParameter("disable_visualisation")) {
    disabledLayout_ = std::make_unique<VisRasterLayout>();
    *disabledLayout_ = VisRasterLayout{};
    disabledLayout_->displayDisabled = 1;
    return;
  }
  // Without a display no window can open; SDL would still probe (and load) every video back end.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER"))
    window_.reset(visualisation::createVisualisation(stringParameter("css_spec").c_str(),
                                                     stringParameter("window_title").c_str()));
  if (!window_ || !window_->isAvailable()) {
    message(zt::getInstancePathBelowTop(*this) +
                ":: Visualisation setup failed - the model will run with the Visualisation window disabled\n",
            zt::kSeverityWarning);
    visualisationFailed_ = true;
    window_.reset();
    disabledLayout_ = std::make_unique<VisRasterLayout>();
    *disabledLayout_ = VisRasterLayout{};
    disabledLayout_->displayDisabled = 1;
    return;
  }
  s.displayObject = static_cast<int>(intParameter("display_object"));
  s.displayPoresetButton = boolParameter("display_poreset_button");
  s.numCps = static_cast<unsigned>(intParameter("num_cps"));
  s.platformName = stringParameter("platform_name");
  s.scpName = stringParameter("scp_name");
  s.mcpName = stringParameter("mcp_name");
  s.heterogeneous = boolParameter("is_heterogeneous_cluster");
  s.perCoreClock = boolParameter("per_core_clock");
  s.trapKey = static_cast<uint32_t>(intParameter("trap_key"));
  s.rateLimit = boolParameter("rate_limit-enable");
  s.diagnostics = static_cast<int>(intParameter("diagnostics"));
  dashboard_ = std::make_unique<visualisation::Dashboard>(*window_, static_cast<DashboardPorts&>(*this), s);
  dashboard_->build();
  limiter_.setEnabled(s.rateLimit, hostMilliseconds());
  registerRegions();
  takeInitialFrequencies();
}

void Component__Visualisation_sdl2::registerRegions() {
  auto& put = own<VisEventRecorderProtocol_93>(*this, "recorder_control")[proto::VisEventRecorderProtocol::registerVisRegion];
  if (!put.isBound()) return;
  const std::pair<VisRegion*, const char*> regions[] = {
      {dashboard_->treeRegion, visualisation::kTreeRegionName},
      {dashboard_->panelRegion, visualisation::kPanelRegionName},
      {dashboard_->statusRegion, visualisation::kStatusRegionName},
      {dashboard_->lcdRegion, visualisation::kLcdRegionName},
  };
  for (const auto& [region, name] : regions)
    if (region) put(region, name);
}

void Component__Visualisation_sdl2::takeInitialFrequencies() {
  for (unsigned i = 0; i < kArray; ++i) {
    if (!dashboard_->clusters[i].numCores) continue;
    auto& get = element<ValueState_93>(*this, "cluster_freq", i)[proto::ValueState::getValue];
    if (get.isBound()) setFrequency(dashboard_->clusters[i], get(), static_cast<int>(i) == dashboard_->selectedCluster);
  }
  auto& scp = portAs<ValueState_93>(*this, "scp_freq")[proto::ValueState::getValue];
  if (scp.isBound()) setFrequency(dashboard_->scpState, scp(), true);
  auto& mcp = portAs<ValueState_93>(*this, "mcp_freq")[proto::ValueState::getValue];
  if (intParameter("num_cps") > 1 && mcp.isBound()) setFrequency(dashboard_->mcpState, mcp(), true);
}

void Component__Visualisation_sdl2::resetDashboard() {
  if (!dashboard_) return;
  if (intParameter("display_object") != visualisation::kDisplayLcdOnly) {
    if (poresetConnected()) poreset(1);
    for (auto& cluster : dashboard_->clusters) cluster.reset_values();
  }
  auto& control = own<TimerControl_93>(*this, "timer_control");
  if (control[proto::TimerControl::cancel].isBound()) control[proto::TimerControl::cancel]();
  if (control[proto::TimerControl::set].isBound()) control[proto::TimerControl::set](kTimerTicks);
  limiter_.restart(hostMilliseconds());
  dashboard_->simulatedMs = dashboard_->realMs = 0;
}

void Component__Visualisation_sdl2::destroyDashboard() {
  if (dashboard_) {
    dashboard_.reset();
    window_->closeWindow();
    window_.reset();
  }
  disabledLayout_.reset();
}

const VisRasterLayout* Component__Visualisation_sdl2::lcdLock() {
  if (!dashboard_ || !dashboard_->lcdRegion) return disabledLayout_.get();
  return dashboard_->lcdRegion->lock();
}

void Component__Visualisation_sdl2::lcdUnlock() {
  if (dashboard_ && dashboard_->lcdRegion) dashboard_->lcdRegion->unlock();
}

void Component__Visualisation_sdl2::lcdUpdate(int x, int y, uint32_t width, uint32_t height) {
  if (!dashboard_ || !dashboard_->lcdRegion) return;
  auto& layout = portAs<LCDLayoutInfo_93>(*this, "lcd_layout")[proto::LCDLayoutInfo::setLayoutInfo];
  if (layout.isBound()) layout(x, y, width, height);
  dashboard_->lcdRegion->update(x, y, static_cast<int>(width), static_cast<int>(height));
}

void Component__Visualisation_sdl2::setPreferredLayout(uint32_t width, uint32_t height, uint32_t) {
  if (!dashboard_) return;
  visualisation::DashboardLayout& layout = dashboard_->layout;
  if (static_cast<int>(width) == layout.lcdWidth && static_cast<int>(height) == layout.lcdHeight) return;
  layout.setPreferredLayout(static_cast<int>(width), static_cast<int>(height));
}

void Component__Visualisation_sdl2::setFrequency(visualisation::ClusterState& record, uint32_t hz, bool showLabel) {
  if (!record.initialised) return;
  record.frequency = hz;
  if (showLabel) record.updateFrequencyLabel();
}

void Component__Visualisation_sdl2::setScpFrequency(uint32_t hz) {
  if (dashboard_) setFrequency(dashboard_->scpState, hz, true);
}

void Component__Visualisation_sdl2::setMcpFrequency(uint32_t hz) {
  if (dashboard_ && controlProcessorConnected(1)) setFrequency(dashboard_->mcpState, hz, true);
}

void Component__Visualisation_sdl2::setElement(void* context, uint32_t value) {
  const Element& e = *static_cast<const Element*>(context);
  Self& c = *e.owner;
  if (e.array == -2) {
    if (e.index < c.numClusters_) {
      c.temperatures_[e.index] = value;
      if (c.dashboard_) c.dashboard_->panel.temperatures[e.index] = value;
    }
    return;
  }
  if (!c.dashboard_) return;
  const unsigned cluster = e.array == -1 ? e.index : static_cast<unsigned>(e.array);
  if (cluster >= c.numClusters_) return;
  visualisation::ClusterState& record = c.dashboard_->clusters[cluster];
  if (!record.initialised) return;
  if (e.array == -1)
    record.frequency = value;
  else
    record.coreFrequencies[e.index] = value;
  if (static_cast<int>(cluster) == c.dashboard_->selectedCluster) record.updateFrequencyLabel();
}

uint32_t Component__Visualisation_sdl2::timerSignal() {
  if (!dashboard_) return kTimerTicks;
  const uint32_t realBefore = limiter_.realMs;
  const uint32_t sleep = limiter_.step(hostMilliseconds());
  dashboard_->simulatedMs += visualisation::RateLimiter::kSimulatedStepMs;
  dashboard_->realMs += limiter_.realMs - realBefore;
  if (sleep) std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
  return kTimerTicks;
}

void Component__Visualisation_sdl2::guiCallback() {
  if (!dashboard_) return;
  handleEvents(false);
  dashboard_->updateFigures(false);
}

void Component__Visualisation_sdl2::processEvents() {
  if (dashboard_) handleEvents(true);
}

void Component__Visualisation_sdl2::handleEvents(bool fromRecorder) {
  if (dashboard_->layout.reconfigurePending) {
    dashboard_->reconfigureWindow();
    registerRegions();
  }
  auto& control = own<VisEventRecorderProtocol_93>(*this, "recorder_control");
  using P = proto::VisEventRecorderProtocol;
  VisEvent event{};
  auto next = [&] {
    if (fromRecorder) return control[P::getEvent].isBound() && control[P::getEvent](&event);
    return window_->pollEvent(&event);
  };
  while (dashboard_ && next()) {
    if (control[P::putEvent].isBound()) control[P::putEvent](&event);
    dashboard_->handleEvent(event);
  }
  if (dashboard_) limiter_.setEnabled(dashboard_->panel.rateLimit, hostMilliseconds());
}

void Component__Visualisation_sdl2::keyDown(uint32_t code) {
  auto& key = portAs<KeyboardStatus_93>(*this, "keyboard")[proto::KeyboardStatus::keyDown];
  if (key.isBound()) key(static_cast<ATKeyCode>(code));
}

void Component__Visualisation_sdl2::keyUp(uint32_t code) {
  auto& key = portAs<KeyboardStatus_93>(*this, "keyboard")[proto::KeyboardStatus::keyUp];
  if (key.isBound()) key(static_cast<ATKeyCode>(code));
}

bool Component__Visualisation_sdl2::mouseConnected() {
  return portAs<MouseStatus_93>(*this, "mouse")[proto::MouseStatus::mouseMove].isBound();
}

void Component__Visualisation_sdl2::mouseMove(int dx, int dy) {
  portAs<MouseStatus_93>(*this, "mouse")[proto::MouseStatus::mouseMove](dx, dy);
}

void Component__Visualisation_sdl2::mouseButton(uint8_t button, bool pressed) {
  auto& b = portAs<MouseStatus_93>(*this, "mouse")[proto::MouseStatus::mouseButton];
  if (b.isBound()) b(button, pressed);
}

bool Component__Visualisation_sdl2::touchScreenConnected() {
  return portAs<MouseStatus_93>(*this, "touch_screen")[proto::MouseStatus::mouseMove].isBound();
}

void Component__Visualisation_sdl2::touchMove(int x, int y) {
  portAs<MouseStatus_93>(*this, "touch_screen")[proto::MouseStatus::mouseMove](x, y);
}

void Component__Visualisation_sdl2::touchButton(uint8_t button, bool pressed) {
  auto& b = portAs<MouseStatus_93>(*this, "touch_screen")[proto::MouseStatus::mouseButton];
  if (b.isBound()) b(button, pressed);
}

bool Component__Visualisation_sdl2::poresetConnected() {
  return portAs<Signal_93>(*this, "poreset")[proto::Signal::setValue].isBound();
}

void Component__Visualisation_sdl2::poreset(uint32_t state) {
  portAs<Signal_93>(*this, "poreset")[proto::Signal::setValue](static_cast<zt::Signal::State>(state));
}

void Component__Visualisation_sdl2::quit() {
  if (controlPort.quit.isBound()) controlPort.quit();
}

bool Component__Visualisation_sdl2::coreConnected(unsigned cluster, unsigned core) {
  return ticks(cluster, core)[proto::InstructionCount::getValue].isBound();
}

uint64_t Component__Visualisation_sdl2::coreTicks(unsigned cluster, unsigned core) {
  return ticks(cluster, core)[proto::InstructionCount::getValue]();
}

uint32_t Component__Visualisation_sdl2::coreRunState(unsigned cluster, unsigned core) {
  auto& state = ticks(cluster, core)[proto::InstructionCount::getRunState];
  return state.isBound() ? state() : 0;
}

bool Component__Visualisation_sdl2::controlProcessorConnected(unsigned cp) {
  return controlProcessor(cp)[proto::InstructionCount::getValue].isBound();
}

uint64_t Component__Visualisation_sdl2::controlProcessorTicks(unsigned cp) {
  return controlProcessor(cp)[proto::InstructionCount::getValue]();
}

uint32_t Component__Visualisation_sdl2::controlProcessorRunState(unsigned cp) {
  auto& state = controlProcessor(cp)[proto::InstructionCount::getRunState];
  return state.isBound() ? state() : 0;
}

uint32_t Component__Visualisation_sdl2::hostMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

zt::ComponentFactory* Visualisation_sdl2_ComponentFactoryClass_new() {
  return newGeneratedFactory<Component__Visualisation_sdl2, kVisualisation>();
}

}  // namespace Tovo4_RD_Halvard_NMS
