// The small context the parts of a scenario's reading share: the scenario
// being filled, the line at hand split into words, where the timeline
// stands and the error that refuses the file. The parts, a file each:
// settings (scenario_settings.cpp), steps and the timeline
// (scenario_steps.cpp), expectations (scenario_expectations.cpp);
// scenario_parser.cpp reads the text line by line and hands each line on.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace panelhost {

struct ParseContext {
    Scenario& scenario;
    std::string name;       // the file as named, in messages
    int line = 0;
    int frame = 0;          // where the timeline stands
    bool timeline = false;  // a step was read: settings are over
    std::string error;
    std::vector<std::string> words;
    std::string rest;       // the line after its first word, trimmed

    // Always false: the file is refused with "NAME:LINE: expected WHAT".
    bool Expected(const std::string& what);
    // A step at the timeline's current frame, on this line.
    Step& Add(StepKind kind);
    // "2.5s", "250ms" or a frame number; false when it is none of them.
    bool ParseTime(const std::string& word, int* atFrame, double* seconds) const;
};

std::string Trim(const std::string& text);
bool ParseNumber(const std::string& word, double* value);  // a finite decimal number
bool ParseUnsigned(const std::string& word, uint32_t* value);  // decimal, 0x... or 0...

// [SECTION] Settings (scenario_settings.cpp): what the run loads and how.
bool IsSetting(const std::string& word);
bool ParseSetting(ParseContext* context, const std::string& word);

// [SECTION] Steps (scenario_steps.cpp): a line of the timeline (frames,
// wait, at, end) or one step at its current frame.
bool ParseTimelineLine(ParseContext* context, const std::string& text);

// [SECTION] Expectations (scenario_expectations.cpp): `expect ...` at the
// timeline's current frame (a sound's span stretches the run to its end).
bool ParseExpectation(ParseContext* context);

}  // namespace panelhost
