// The real module on panelhost's rendered DirectSound, frame by frame on the
// host's clock, each frame's span rendered after it: what a test listens to
// is the render, as a run's sound.
#pragma once

#include <math.h>  // llround

#include <algorithm>
#include <string>
#include <vector>

#include "render/sound_render.h"
#include "running_sound_fixture.h"

const double FrameSeconds = 0.055;

// The module on the rendered DirectSound; each Step is one frame of 55 ms
// and the render of its span.
class RenderedSoundTest : public RunningSoundTest {
protected:
    void SetUp() override {
        RunningSoundTest::SetUp();
        ASSERT_TRUE(panelhost::UseFakeDirectSound(module.Handle(), panelhost::DsPlayback::Render));
        panelhost::ResetRender();
    }
    void TearDown() override {
        RunningSoundTest::TearDown();
        panelhost::SetDsPlayback(panelhost::DsPlayback::Device);
    }

    // The module started with the INI's sounds, its clock and the render's at 0.
    void Start(const std::string& iniText) {
        StartRunning(iniText);
        ASSERT_TRUE(Warnings().empty()) << Warnings()[0];
        panelhost::ResetRender();
        frames_ = 0;
    }
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            module.Frame();
            ++frames_;
            panelhost::RenderTo(frames_ * FrameSeconds);
        }
    }
    // What the render holds from `seconds` on, as the capture's floats.
    static std::vector<float> RenderedFrom(double seconds) {
        const std::vector<int16_t>& all = panelhost::RenderedSamples();
        size_t from = static_cast<size_t>(llround(seconds * panelhost::CurrentRenderFormat().rateHz)) * 2;
        std::vector<int16_t> part(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
        return AsFloats(part);
    }
    static Heard ListenToRender(double fromSeconds = 0) {
        return Listen(RenderedFrom(fromSeconds), panelhost::CurrentRenderFormat().rateHz);
    }
    double Now() const { return frames_ * FrameSeconds; }

    int frames_ = 0;
};

