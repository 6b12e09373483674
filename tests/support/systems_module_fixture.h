// A fresh load of the real Tarnwing.dll in the stand-in host, with the
// SimConnect server up and the simulated aircraft at rest (1 G).
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "gauge_host/panel_host.h"
#include "relocated_module.h"
#include "simconnect/simconnect_server.h"
#include "test_paths.h"

namespace systems_test {

inline const char* const GMeterCode = " (>L:kx4_gmeter, number)";

// Every calculator-code text the module ran, in order.
inline std::vector<std::string> CodeTexts() {
    std::vector<std::string> texts;
    for (const panelhost::CallRecord& call : panelhost::Calls()) {
        if (call.entry == PANELS_EXECUTE_CALCULATOR_CODE) texts.push_back(call.text);
    }
    return texts;
}

inline std::vector<std::string> CallArgs(const char* function) {
    std::vector<std::string> args;
    for (const auto& call : panelhost::simconnect::CallsOf(function)) args.push_back(call.args);
    return args;
}

// An object-data message as the simulator sends it, cut to sizeBytes.
inline void SendBatteryData(double volts, DWORD defineId = 0, DWORD sizeBytes = 48) {
    uint8_t bytes[48] = {};
    DWORD words[10] = {48, 4, SIMCONNECT_RECV_ID_SIMOBJECT_DATA, 0, 1, defineId, 1, 1, 1, 1};
    memcpy(bytes, words, sizeof(words));
    memcpy(bytes + SIMCONNECT_OBJECT_DATA_OFFSET, &volts, 8);
    panelhost::simconnect::QueueMessage(bytes, sizeBytes);
}

inline void SendEvent(DWORD eventId, DWORD data, DWORD sizeBytes = 24) {
    DWORD words[6] = {24, 4, SIMCONNECT_RECV_ID_EVENT, 0, eventId, data};
    panelhost::simconnect::QueueMessage(words, sizeBytes);
}

}  // namespace systems_test

class SystemsModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        panelhost::ResetHost();
        panelhost::simconnect::Reset();
        panelhost::SetSimVar("G FORCE", 1.0);
        ASSERT_TRUE(module.Load(ModuleFile(), panelhost::TimerMode::HostClock)) << module.LoadError();
    }
    void TearDown() override { module.Unload(); }

    virtual std::string ModuleFile() { return BinPath("Tarnwing.dll"); }

    // Start and install the gauge as the panel system does.
    void StartGauge() {
        module.Start();
        module.Install();
    }
    // Started, and the open message delivered: the connection is set up.
    void Connect() {
        StartGauge();
        panelhost::simconnect::DeliverMessages();
    }
    void Updates(int count) {
        for (int i = 0; i < count; ++i) module.Update();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) module.Frame();
    }
    void ClearRecords() {
        panelhost::ClearCalls();
        panelhost::ClearKeyEvents();
        panelhost::ClearVarWrites();
        panelhost::simconnect::ClearCalls();
    }
    std::string ModulePath() {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(module.Handle(), path, MAX_PATH);
        return path;
    }

    panelhost::GaugeModule module;
};

// Tarnwing.dll copied into a folder of its own (with `companion` copied
// beside it as SimConnect.dll, when given), in a process whose normal DLL
// search reaches only the system folder: what binds is what lies beside it.
class RelocatedSystemsModuleTest : public SystemsModuleTest {
protected:
    void SetUp() override {
        if (RestrictSearch()) {
            ASSERT_NO_FATAL_FAILURE(RestrictDllSearch(true));
        }
        ASSERT_NO_FATAL_FAILURE(relocated.Make(BinPath("Tarnwing.dll"), Companion()));
        folder = relocated.folder;
        SystemsModuleTest::SetUp();
    }
    void TearDown() override {
        SystemsModuleTest::TearDown();
        relocated.Remove();
    }
    std::string ModuleFile() override { return relocated.file; }
    virtual std::string Companion() { return ""; }
    // Whether the system's normal search is kept from finding any SimConnect.dll.
    virtual bool RestrictSearch() { return true; }

    RelocatedModule relocated;
    std::string folder;
};
