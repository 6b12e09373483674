// The take's text: its settings and steps written as scenario lines and read
// back by the scenario's reader. Holds no state.
#include "studio_take.h"

#include <stdio.h>   // snprintf
#include <stdlib.h>  // strtod

namespace panelhost {

std::string TakeSettingsText(const TakeSettings& settings) {
    // The module of the program's width, beside it: the one the studio flies.
    std::string text = "module kx4_sound.gau\n" + settings.iniLine + "\n";
    text += "rate " + settings.rateText + "\n";
    // The module's timer is fired by the frames, so that its ticks fall where they fell in the studio.
    text += "clock host\n";
    if (!settings.simConnect) text += "simconnect off\n";
    if (!settings.host.empty()) text += "host " + settings.host + "\n";
    return text;
}

std::string ValueText(double value) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        snprintf(text, sizeof(text), "%.*g", digits, value);
        if (strtod(text, nullptr) == value) break;
    }
    // The scenario reads plain decimals: an exponent is written out.
    std::string written = text;
    if (written.find_first_of("eE") != std::string::npos) {
        snprintf(text, sizeof(text), "%.17f", value);
        written = text;
        while (written.size() > 1 && written.back() == '0') written.pop_back();
        if (written.back() == '.') written.pop_back();
    }
    return written;
}

bool AddTakeStep(Take* take, int frame, const std::string& text, std::string* error) {
    std::string line = "at " + std::to_string(frame) + " " + text;
    Scenario read;
    read.frameMs = take->scenario.frameMs;
    read.frameFixed = true;
    if (!ParseScenarioText(line + "\n", take->scenario.file, take->scenario.folder, &read, error)) return false;
    if (read.steps.size() != 1) {
        *error = line + ": not one step";
        return false;
    }
    take->lines.push_back(line);
    take->steps.push_back(read.steps.front());
    return true;
}

std::string TakeScenarioText(const Take& take, int frames, const std::vector<std::string>& expectations,
                             const std::string& comment) {
    std::string text = comment + "\n" + take.settingsText;
    for (const std::string& line : take.lines) text += line + "\n";
    for (const std::string& expectation : expectations) text += "at " + std::to_string(frames) + " " + expectation + "\n";
    text += "end " + std::to_string(frames) + "\n";
    return text;
}

}  // namespace panelhost
