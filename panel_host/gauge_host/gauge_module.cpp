// Loading a gauge module and calling it as the panel system does: the
// function table goes into its ImportTable before anything else, then the
// start routine, the gauge routines with their services, updates and stop.
#include "host_internal.h"

namespace panelhost {

GaugeModule::~GaugeModule() { Unload(); }

bool GaugeModule::Load(const std::string& path, TimerMode mode) {
    Unload();
    loadCode_ = 0;
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) {
        loadCode_ = GetLastError();
        error_ = "cannot load " + path + " (error " + std::to_string(loadCode_) + ")";
        return false;
    }
    imports_ = reinterpret_cast<MODULE_IMPORT*>(GetProcAddress(module_, "ImportTable"));
    linkage_ = reinterpret_cast<GAUGESLINKAGE*>(GetProcAddress(module_, "Linkage"));
    if (imports_ == nullptr || linkage_ == nullptr) {
        error_ = path + " exports no ImportTable or no Linkage";
        Unload();
        return false;
    }
    if (imports_->panelsEntry.fnId == PANELS_FUNCTION_TABLE_ID) imports_->panelsEntry.fnPtr = FunctionTable();
    CaptureModuleImports(module_, mode);
    return true;
}

void GaugeModule::Unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    gaugeIndex_ = 0;
    linkage_ = nullptr;
    imports_ = nullptr;
}

GAUGEHDR* GaugeModule::Gauge() const { return linkage_ ? linkage_->gaugeHeaders[gaugeIndex_] : nullptr; }

bool GaugeModule::SelectGauge(const std::string& name) {
    for (int i = 0; linkage_ != nullptr && i < LINKAGE_GAUGE_SLOTS && linkage_->gaugeHeaders[i] != nullptr; ++i) {
        const char* gaugeName = linkage_->gaugeHeaders[i]->gaugeName;
        if (gaugeName != nullptr && _stricmp(gaugeName, name.c_str()) == 0) {
            gaugeIndex_ = i;
            return true;
        }
    }
    return false;
}

void GaugeModule::SetParameters(const char* parameters) {
    hasParameters_ = parameters != nullptr;
    parameters_ = parameters ? parameters : "";
    if (Gauge() != nullptr) Gauge()->parameters = hasParameters_ ? &parameters_[0] : nullptr;
}

void GaugeModule::Start() {
    if (linkage_ && linkage_->moduleInit) linkage_->moduleInit();
}

void GaugeModule::Stop() {
    if (linkage_ && linkage_->moduleDeinit) linkage_->moduleDeinit();
}

void GaugeModule::Service(SINT32 service, GAUGEHDR* gauge) {
    GAUGEHDR* g = Gauge();
    if (g && g->gaugeCallback) g->gaugeCallback(gauge, service, 0);
}

bool GaugeModule::Install() {
    GAUGEHDR* g = Gauge();
    if (g == nullptr) return false;
    mouseAreas_ = ReadMouseAreas(g->mouseRect);
    if (!mouseAreas_.valid) {
        error_ = std::string("the gauge's mouse-area list is refused: ") + mouseAreas_.problem;
        return false;
    }
    if (g->queryRoutine) g->queryRoutine();
    Service(PANEL_SERVICE_POST_QUERY);
    if (g->installRoutine) g->installRoutine(module_);
    Service(PANEL_SERVICE_POST_INSTALL);
    if (g->initializeRoutine) g->initializeRoutine();
    Service(PANEL_SERVICE_POST_INITIALIZE);
    Service(PANEL_SERVICE_CONNECT_TO_WINDOW);
    return true;
}

void GaugeModule::Update() {
    GAUGEHDR* g = Gauge();
    if (g == nullptr) return;
    Service(PANEL_SERVICE_PRE_UPDATE);
    if (g->updateRoutine) g->updateRoutine();
    if (g->elementsList != nullptr) CallNeedles(*g->elementsList);
}

void GaugeModule::Kill() {
    GAUGEHDR* g = Gauge();
    if (g == nullptr) return;
    Service(PANEL_SERVICE_PRE_KILL);
    if (g->killRoutine) g->killRoutine();
}

// The simulation's clock moves before the gauges update, as in the
// simulator: a frame paused before it starts shows its gauges the time of the
// frame before, the same frame in which a SimConnect client hears "Pause".
void GaugeModule::Frame() {
    PumpMessages();
    if (State().messageDelivery) State().messageDelivery();
    if (!State().paused) State().simTime += State().frameSeconds;
    Update();
}

}  // namespace panelhost
