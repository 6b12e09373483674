// The small context the parts of a scenario's reading share: the scenario
// being filled, the line at hand split into words, where the timeline
// stands (its written time and the frame that time falls on), the INI's
// sounds once a line names one, and the error that refuses the file. The
// parts, a file each: settings (scenario_settings.cpp), steps and the
// timeline (scenario_steps.cpp), expectations (scenario_expectations.cpp);
// scenario_parser.cpp reads the text line by line and hands each line on.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "../module_config.h"  // ConfigSounds: the sounds an expectation may name
#include "../scenario.h"

namespace panelhost {

struct ParseContext {
    Scenario& scenario;
    std::string name;       // the file as named, in messages
    int line = 0;
    double seconds = 0;     // where the timeline stands, as written
    int frame = 0;          // and the frame that is: the first at or after it
    bool timeline = false;  // a step was read: settings are over
    std::string error;
    std::vector<std::string> words;
    std::string rest;       // the line after its first word, trimmed
    bool soundsRead = false;
    std::string soundsFile;  // the INI the sounds were read from; empty: the scenario names none
    ConfigSounds sounds;

    // Always false: the file is refused with "NAME:LINE: expected WHAT".
    bool Expected(const std::string& what);
    // Always false: refused with what the line should hold where its word
    // `at` stands, quoting that word ("expected WHAT, not 'WORD'", or ", but
    // the line ends" past its last), then the line's form when given.
    bool ExpectedAt(size_t at, const std::string& what, const std::string& form = "");
    // Always false: the file is refused with "NAME:LINE: WHY".
    bool Refuse(const std::string& why);
    // A step at the timeline's current place, on this line.
    Step& Add(StepKind kind);
    // "2.5s", "250ms" or a frame number, up to MAX_SCENARIO_SECONDS, into
    // seconds and the first frame at or after them; false (the file
    // refused, saying what a time is) for any other form: a sign, an
    // exponent, hexadecimal, inf or nan, or a time beyond the longest run.
    bool ReadTime(const std::string& word, double* atSeconds, int* atFrame);
    // The INI's key of a sound as a line names it: its key, control
    // variable or file; false (refused, listing the INI's sounds) when the
    // INI has none of that name or the scenario names no INI.
    bool ResolveSound(const std::string& written, std::string* key);
};

std::string Trim(const std::string& text);
bool ParseNumber(const std::string& word, double* value);  // a finite decimal number
// A whole number, decimal or 0x... (hexadecimal), of 32 bits.
bool ParseUnsigned(const std::string& word, uint32_t* value);

// [SECTION] Settings (scenario_settings.cpp): what the run loads and how.
bool IsSetting(const std::string& word);
bool ParseSetting(ParseContext* context, const std::string& word);

// [SECTION] Steps (scenario_steps.cpp): a line of the timeline (frames,
// wait, at, end) or one step at its current frame.
bool ParseTimelineLine(ParseContext* context, const std::string& text);

// [SECTION] Expectations (scenario_expectations.cpp): `expect ...` at the
// timeline's current frame (a span also stretches the run to its end).
bool ParseExpectation(ParseContext* context);

}  // namespace panelhost
