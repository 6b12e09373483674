// What one flight of a scenario recorded, frame by frame, and how it is left
// behind: trace.csv, boxes.txt, simconnect.txt, steps.txt and, from the
// render, sound.wav with steps.wav (a click at each step) and sound.png;
// run.json and report.html, the page of the run; and the report on the terminal.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"
#include "scenario_run.h"

namespace panelhost {

class RunRecord {
public:
    // watch: the variables of the trace (empty: every variable the run made).
    void Begin(const std::vector<std::string>& optionWatch, const std::vector<std::string>& scenarioWatch);
    void MarkStep(const Step& step);      // a step is applied now, before the next row's update
    void Row(double seconds);             // the frame's update has run
    int frames() const { return static_cast<int>(rows_.size()); }

    void Write(const RunOptions& options, const Scenario& scenario, const Replay& replay) const;
    void Report(const Scenario& scenario, const Replay& replay, const RunOptions& options) const;

    std::vector<std::string> watch;
    std::string modulePath;  // the module the flight ran

    struct FrameRow {
        double seconds;
        double simSeconds;
        std::vector<double> values;  // in order of the variables' creation
        size_t boxes;                // boxes shown up to this frame
    };
    struct StepMark {
        const Step* step;
        int frame;
    };
    const std::vector<FrameRow>& Rows() const { return rows_; }
    const std::vector<StepMark>& StepMarks() const { return steps_; }
    std::vector<std::string> Columns() const;  // the trace's variables

private:
    void WriteTrace(const std::string& path) const;
    void WriteBoxes(const std::string& path) const;
    void WriteSound(const Scenario& scenario, const Replay& replay, const std::string& folder) const;
    void WriteReport(const Scenario& scenario, const Replay& replay, const std::string& folder) const;

    std::vector<FrameRow> rows_;
    std::vector<StepMark> steps_;
};

}  // namespace panelhost
