// The real kx4_sound.gau running a configuration of the test's own: an INI
// file and WAV files in a temporary folder, sound.cfg-free device defaults,
// the SimConnect server reset (and, unless a test binds it, SimConnect
// hidden from the module), on the host's clock. After StartRunning() the module has loaded
// the file (first tick) and brought its devices up (second tick).
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>  // snprintf

#include <functional>
#include <string>
#include <vector>

#include "captured_sound.h"
#include "directsound/fake_dsound.h"
#include "gauge_host/panel_host.h"
#include "simconnect/simconnect_server.h"
#include "sound_module_fixture.h"
#include "temp_folder.h"
#include "wav_builder.h"

enum {
    FRAME_WAIT_MS = 10,     // a waiting frame's wait for the thread's messages
    MAX_WAIT_FRAMES = 1500, // bound on every wait for the mixer: 15 s
};

// The name of sound i's control variable when the INI names none.
inline std::string ControlOf(int index) {
    char name[32];
    snprintf(name, sizeof(name), "kvz_xml_id_%02d", index);
    return name;
}

// The arguments of the calls of one kind among `calls`, in order.
inline std::vector<int64_t> ArgsOf(const std::vector<panelhost::DsCallRecord>& calls, panelhost::DsCall call) {
    std::vector<int64_t> args;
    for (const panelhost::DsCallRecord& record : calls) {
        if (record.call == call) args.push_back(record.argument);
    }
    return args;
}

inline size_t CountOf(const std::vector<panelhost::DsCallRecord>& calls, panelhost::DsCall call) {
    return ArgsOf(calls, call).size();
}

class RunningSoundTest : public SoundModuleTest {
protected:
    void SetUp() override {
        SoundModuleTest::SetUp();
        panelhost::simconnect::Reset();
        // No user device settings: both roles take the system defaults.
        SetEnvironmentVariableA("APPDATA", folder.Path("appdata").c_str());
        panelhost::ResetFakeDirectSound();
        panelhost::RecordSleeps(module.Handle());
    }
    // The simulator stops a module before it unloads it; the stop frees the
    // sounds and closes their files, so the folder can go.
    void TearDown() override {
        if (module.Loaded()) module.Stop();
        SoundModuleTest::TearDown();
        panelhost::ResetFakeDirectSound();
    }

    // A 16-bit mono tone file in the test's folder; returns its path.
    std::string WriteTone(const std::string& name, double seconds, uint32_t rateHz = 22050,
                          double amplitude = 0.5, double toneHz = 1000.0) {
        uint32_t frames = static_cast<uint32_t>(seconds * rateHz);
        return folder.Write(name, wav::PcmWave(1, rateHz, 16, wav::Tone16(rateHz, frames, toneHz, amplitude)));
    }

    std::string WriteIni(const std::string& text) { return folder.Write("sound.ini", text); }

    // Loads the module with the INI text and runs it up to Running: the first
    // tick loads the file, the second starts SimConnect or its stand-in and
    // the devices. bindSimConnect false hides SimConnect from the module.
    void StartRunning(const std::string& iniText, bool bindSimConnect = false) {
        std::string ini = WriteIni(iniText);
        if (!bindSimConnect) {
            EXPECT_TRUE(panelhost::simconnect::HideSimConnect(module.Handle()));
        }
        StartGauge(ini.c_str());
        module.Frame();
        module.Frame();
    }

    // Messages of the module's failure boxes (warning icon) so far.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const panelhost::MessageBoxRecord& box : panelhost::MessageBoxes()) {
            if (box.flags & MB_ICONWARNING) texts.push_back(box.text);
        }
        return texts;
    }

    // One frame; returns the DirectSound calls it made (host's DirectSound).
    std::vector<panelhost::DsCallRecord> Frame() {
        size_t before = panelhost::DsCalls().size();
        module.Frame();
        const std::vector<panelhost::DsCallRecord>& all = panelhost::DsCalls();
        return std::vector<panelhost::DsCallRecord>(all.begin() + static_cast<long>(before), all.end());
    }

    // A frame after a short wait, so that the mixer gets time to play.
    std::vector<panelhost::DsCallRecord> WaitingFrame() {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, FRAME_WAIT_MS, QS_ALLINPUT);
        return Frame();
    }

    // Waiting frames until `done` holds after one, at most `maxFrames`;
    // false when it never did. `done` sees each frame's DirectSound calls.
    bool WaitFor(const std::function<bool(const std::vector<panelhost::DsCallRecord>&)>& done,
                 int maxFrames = MAX_WAIT_FRAMES) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done(WaitingFrame())) return true;
        }
        return false;
    }

    // [SECTION] Captured output

    // Where the captured output ends now; what plays later lies beyond it.
    // False when there is no capture (not run under tools/wine_run.sh).
    bool CaptureMark(int64_t* mark) const {
        std::string path = CapturePath();
        if (path.empty()) return false;
        int64_t bytes = CaptureBytes(path);
        *mark = bytes < 0 ? 0 : bytes - bytes % CAPTURE_FRAME_BYTES;
        return true;
    }

    // Waits (running frames) until the captured output beyond `mark` holds a
    // tone followed by a quarter second of quiet, and returns what it heard.
    Heard ListenSince(int64_t mark, int maxFrames = MAX_WAIT_FRAMES) {
        Heard heard;
        for (int frame = 0; frame < maxFrames; ++frame) {
            WaitingFrame();
            heard = Listen(CaptureFrom(CapturePath(), mark));
            if (heard.start >= 0 && heard.frames - heard.end > CAPTURE_RATE_HZ / 4) return heard;
        }
        ADD_FAILURE() << "no whole tone came out within " << maxFrames << " frames";
        return heard;
    }

    TempFolder folder;
};
