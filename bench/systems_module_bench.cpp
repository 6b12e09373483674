// Benchmark of the real Tarnwing.dll in panelhost (goal 4): its service 6,
// the update of every frame, against its floor, the host calls an update
// cannot avoid made by a bare loop through the same host: one calculator-code
// read, one calculator-code write and the battery's SimConnect call (the
// battery reads below 20 V, so every update sends it). And the allocations
// the module makes over those updates.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "../host_sdk/simconnect_api.h"
#include "bench_support.h"
#include "gauge_host/panel_host.h"
#include "simconnect/simconnect_server.h"

using namespace panelhost;

namespace {

// A battery data message as the simulator sends it: 19.5 V.
void SendLowBattery() {
    uint8_t bytes[48] = {};
    DWORD words[10] = {48, 4, SIMCONNECT_RECV_ID_SIMOBJECT_DATA, 0, 1, 0, 1, 1, 1, 1};
    memcpy(bytes, words, sizeof(words));
    double volts = 19.5;
    memcpy(bytes + SIMCONNECT_OBJECT_DATA_OFFSET, &volts, 8);
    simconnect::QueueMessage(bytes, sizeof(bytes));
}

typedef HRESULT(__stdcall* SetDataFn)(HANDLE, SIMCONNECT_DATA_DEFINITION_ID, SIMCONNECT_OBJECT_ID, DWORD, DWORD,
                                      DWORD, void*);

void ClearRecords() {
    ClearCalls();
    ClearVarWrites();
    simconnect::ClearCalls();
}

}  // namespace

int main() {
    EnsureMainWindow();
    ResetHost();
    simconnect::Reset();
    SetSimVar("G FORCE", 1.0);
    GaugeModule module;
    if (!module.Load(bench::BinFolder() + "Tarnwing.dll", TimerMode::HostClock)) {
        printf("Tarnwing did not load: %s\n", module.LoadError().c_str());
        return 1;
    }
    module.Start();
    module.Install();
    simconnect::DeliverMessages();  // the open message: the connection is set up
    SendLowBattery();
    module.Frame();
    module.Service(PANEL_SERVICE_PRE_UPDATE);

    // The floor's SimConnect call goes through the DLL the module bound, on
    // the module's own connection and data definition.
    HMODULE simConnect = GetModuleHandleA("SimConnect.dll");
    auto setData = simConnect ? reinterpret_cast<SetDataFn>(
                                    reinterpret_cast<void*>(GetProcAddress(simConnect, "SimConnect_SetDataOnSimObject")))
                              : nullptr;
    std::vector<simconnect::ConnectionInfo> connections = simconnect::Connections();
    if (setData == nullptr || connections.empty()) {
        printf("4. Tarnwing has no SimConnect connection to measure against\n");
        return 1;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(connections[0].handle);

    ClearRecords();
    module.Service(PANEL_SERVICE_PRE_UPDATE);
    std::vector<bench::HostCall> calls = bench::RecordedHostCalls();
    size_t simConnectCalls = simconnect::Calls().size();
    printf("   one update: %zu host calls, %zu SimConnect calls\n", calls.size(), simConnectCalls);
    if (!bench::ReplayableHostCalls(calls) || simConnectCalls != 1) return 1;

    const int updates = 2000;
    double volts = 20.5;
    bench::Ratio ratio = bench::Measure(
        15,
        [&] {
            for (int i = 0; i < updates; ++i) module.Service(PANEL_SERVICE_PRE_UPDATE);
        },
        [&] {
            for (int i = 0; i < updates; ++i) {
                bench::ReplayHostCalls(calls, nullptr);
                setData(handle, 0, SIMCONNECT_OBJECT_ID_USER, 0, 0, sizeof(volts), &volts);
            }
        },
        ClearRecords);
    ratio.work /= updates;
    ratio.floor /= updates;
    bench::Report("4. Tarnwing service 6 (G-meter and battery top-up)", ratio, 1.2);

    int counters = bench::CountAllocations(module.Handle());
    long before = bench::Allocations();
    for (int i = 0; i < updates; ++i) module.Service(PANEL_SERVICE_PRE_UPDATE);
    long made = bench::Allocations() - before;
    printf("4. Tarnwing service 6: %ld allocations in %d updates (goal 0%s; %d allocator imports watched)\n", made,
           updates, made == 0 ? "" : ", NOT MET", counters);

    module.Stop();
    module.Unload();
    return 0;
}
