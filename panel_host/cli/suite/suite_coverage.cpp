// Folding the runs' sound coverage together, an INI by its full path and a
// sound by its key. Holds no state.
#include "suite_coverage.h"

#include <string.h>  // _stricmp

#include <algorithm>  // std::stable_sort

namespace panelhost {

namespace {

// The path is compared without regard to case, the key exactly. The pointer goes into the vector,
// so it is good only until the vector grows.
SuiteSoundCoverage* Find(std::vector<SuiteSoundCoverage>* coverage, const std::string& ini, const std::string& key) {
    for (SuiteSoundCoverage& sound : *coverage) {
        if (_stricmp(sound.ini.c_str(), ini.c_str()) == 0 && sound.key == key) return &sound;
    }
    return nullptr;
}

void AddSuite(SuiteSoundCoverage* sound, const std::string& suiteName) {
    for (const std::string& suite : sound->suites) {
        if (suite == suiteName) return;
    }
    sound->suites.push_back(suiteName);
}

}  // namespace

std::string CoverageName(const SuiteSoundCoverage& sound) {
    return sound.ini + ": " + sound.key + " (" + sound.file + ")";
}

void AddCoverage(const JsonValue& run, const std::string& suiteName, std::vector<SuiteSoundCoverage>* coverage) {
    const std::string& ini = run["ini"].Text();
    // A run that names no INI adds nothing, as its sounds could not be told apart by file.
    if (ini.empty()) return;
    for (const JsonValue& lane : run["sounds"].items) {
        SuiteSoundCoverage* sound = Find(coverage, ini, lane["key"].Text());
        if (sound == nullptr) {
            // The first run to show a sound sets its descriptive fields; later runs add only their
            // suite and coverage.
            coverage->emplace_back();
            sound = &coverage->back();
            sound->ini = ini;
            sound->key = lane["key"].Text();
            sound->index = static_cast<int>(lane["index"].Num());
            sound->file = lane["file"].Text();
            sound->control = lane["control"].Text();
        }
        AddSuite(sound, suiteName);
        const JsonValue& did = lane["coverage"];
        // Flags are only ever raised, so a later run that did less takes nothing away, and the
        // order of runs does not matter here. An absent flag reads as false.
        sound->playedOnce = sound->playedOnce || did["once"].True();
        sound->looped = sound->looped || did["looped"].True();
        sound->stopped = sound->stopped || did["stopped"].True();
        sound->failed = sound->failed || did["failed"].True();
        sound->volumeMoved = sound->volumeMoved || did["volume"].True();
        sound->panMoved = sound->panMoved || did["pan"].True();
        sound->rateMoved = sound->rateMoved || did["rate"].True();
        for (const JsonValue& command : did["commands"].items) {
            int number = static_cast<int>(command.Num());
            // Bit n stands for command n: 3 and 5 give 8 + 32 = 40. The range check also keeps the
            // shift within the word and drops entries that are not numbers, which read as 0.
            if (number >= 3 && number <= 12) sound->commands |= 1u << number;
        }
    }
}

void SortCoverage(std::vector<SuiteSoundCoverage>* coverage) {
    // Paths compare without case, as in Find, so one INI's sounds stay together, ordered by index.
    // Equal indexes keep the order in which they were added.
    std::stable_sort(coverage->begin(), coverage->end(), [](const SuiteSoundCoverage& a, const SuiteSoundCoverage& b) {
        int ini = _stricmp(a.ini.c_str(), b.ini.c_str());
        return ini != 0 ? ini < 0 : a.index < b.index;
    });
}

}  // namespace panelhost
