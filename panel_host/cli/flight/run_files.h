// What a flight leaves behind, made from its records: trace.csv, boxes.txt,
// simconnect.txt, steps.txt and, from the render, sound.wav with steps.wav
// (a click at each step) and sound.png; run.json and report.html, the page of
// the run; and its report on the terminal. Holds no state.
#pragma once

#include "../run_records.h"
#include "run_streams.h"

namespace panelhost {

// The out folder and any folder above it that is missing; false, and why in
// `why`, when it cannot be made (a file stands where one of them should be,
// no rights).
bool MakeOutFolder(const std::string& folder, std::string* why);
// The files, in options.outFolder (none without one, which is made first),
// beside the sound.wav its streams wrote as it flew; each that could not be
// written is kept in replay->unwritten, and the others are written all the
// same. The names of those written (sound.wav among them), in order. Read
// while the host still holds the flight's records (variables, boxes, calls).
std::vector<std::string> WriteRunFiles(const RunOptions& options, const Scenario& scenario, Replay* replay,
                                       const FlightTrace& trace, FlightStreams* streams);
// The terminal's report of a flight: variables, boxes, key events,
// SimConnect calls, the expectations as judged and where the files
// `written` are (only those).
void ReportRun(const Scenario& scenario, const Replay& replay, const FlightTrace& trace, const RunOptions& options,
               const std::vector<std::string>& written);
// "frame N: NAME=VALUE ..." of the watched variables; for a print step
// "frame N (T s; line L, written W s): ...".
void PrintWatched(const FlightTrace& trace, const Scenario* scenario = nullptr, const Step* step = nullptr);

}  // namespace panelhost
