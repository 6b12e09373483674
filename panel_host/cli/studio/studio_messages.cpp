// The studio's messages to its page, written with the run's JSON writer.
// Holds no state.
#include "studio_messages.h"

#include <stdlib.h>  // strtol

#include "../report/json_writer.h"

namespace panelhost {

namespace {

// Cuts after the last separator of either kind, so "C:\sim/a.ini" gives "a.ini". A path without
// one comes back whole, and a path that ends in one gives an empty name.
std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The index i must be below g.config.sounds.size(), since the sound is read without a check. The
// listings and rates run parallel to the sounds but may be shorter: a sound past their end is
// written with an empty listing and a rate of 0.
void WriteSound(JsonWriter* j, const StudioGreeting& g, size_t i) {
    const TakenSound& s = g.config.sounds[i];
    j->Break().BeginObject();
    j->Key("index").Integer(s.index).Key("key").String(s.key).Key("control").String(s.control);
    j->Key("file").String(FileName(s.file)).Key("path").String(s.file).Key("refused").Bool(s.refused);
    j->Key("listing").String(i < g.listings.size() ? g.listings[i] : "");
    j->Key("ownRateHz").Integer(i < g.ownRatesHz.size() ? g.ownRatesHz[i] : 0);
    j->Key("volume").Integer(s.volumeHundredthsDb);
    j->Key("variables").BeginArray();
    for (const std::string& v : s.variables) j->String(v);
    j->End().End();
}

}  // namespace

std::vector<StudioFinding> FindingsOf(const std::string& report, const std::string& ini) {
    std::vector<StudioFinding> findings;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        // Moved on before the tests below, whose continue would otherwise meet the same line for
        // ever.
        start = end + 1;
        // The whole path is matched, case and all, rather than the line split at its first colon,
        // which may be the drive's.
        if (line.compare(0, ini.size() + 1, ini + ":") != 0) continue;
        std::string rest = line.substr(ini.size() + 1);
        StudioFinding f;
        f.file = FileName(ini);
        char* after = nullptr;
        long number = strtol(rest.c_str(), &after, 10);
        if (after != rest.c_str() && *after == ':') {
            f.line = static_cast<int>(number);
            // Drops the digits and their colon but keeps the space the severity tests expect: "12:
            // error: bad" leaves " error: bad". The assignment ends the use of after, which
            // pointed into the old text.
            rest = rest.substr(after - rest.c_str() + 1);
        }
        if (rest.compare(0, 8, " error: ") == 0) f.error = true, f.text = rest.substr(8);
        else if (rest.compare(0, 10, " warning: ") == 0) f.text = rest.substr(10);
        else continue;
        findings.push_back(f);
    }
    return findings;
}

std::string GreetingJson(const StudioGreeting& g) {
    JsonWriter j;
    j.BeginObject().Key("type").String("hello");
    j.Key("ini").String(g.ini).Key("iniName").String(FileName(g.ini)).Key("folder").String(g.folder);
    j.Key("fps").String(g.fps).Key("rateHz").Integer(g.rateHz).Key("channels").Integer(g.channels);
    j.Key("take").Integer(g.take).Key("takeWhy").String(g.takeWhy).Key("simConnect").Bool(g.simConnect);
    j.Key("percent").Bool(g.config.oldVolumeMode != 0).Key("errorFlag").Integer(g.config.errorFlag);
    j.Key("liveReload").Bool(g.config.liveReload != 0).Key("globalCommands").String(g.config.globalCommands);
    j.Key("names").BeginArray();
    for (const TakenName& n : g.config.names) j.BeginObject().Key("key").String(n.key).Key("name").String(n.taken).End();
    j.End();
    j.Key("sounds").BeginArray();
    for (size_t i = 0; i < g.config.sounds.size(); ++i) WriteSound(&j, g, i);
    j.End();
    j.Key("findings").BeginArray();
    for (const StudioFinding& f : g.findings) {
        j.Break().BeginObject().Key("file").String(f.file).Key("line").Integer(f.line);
        j.Key("severity").String(f.error ? "error" : "warning").Key("text").String(f.text).End();
    }
    j.End();
    j.Key("watched").BeginArray();
    for (const std::string& w : g.watched) j.String(w);
    j.End();
    j.End();
    return j.Text();
}

std::string StateJson(const StudioState& s) {
    JsonWriter j;
    j.BeginObject().Key("type").String("state").Key("take").Integer(s.take).Key("frame").Integer(s.frame);
    j.Key("seconds").Number(s.seconds).Key("paused").Bool(s.paused).Key("soundOn").Bool(s.soundOn);
    j.Key("simConnect").Bool(s.simConnect).Key("boxes").Integer(s.boxes);
    // An object keyed by variable name, while the meters below are a bare array that can be
    // matched to sounds by position alone.
    j.Key("values").BeginObject();
    for (const auto& v : s.values) j.Key(v.first.c_str()).Number(v.second);
    j.End();
    j.Key("meters").BeginArray();
    for (double m : s.meters) j.Number(m);
    j.End();
    // The key is written in either case, so both branches must supply exactly one value: an
    // object, or null when no box is open.
    j.Key("box");
    if (s.boxOpen) {
        j.BeginObject().Key("caption").String(s.boxCaption).Key("text").String(s.boxText);
        j.Key("waitedMs").Number(s.boxWaitedMs).End();
    } else {
        j.Null();
    }
    j.End();
    return j.Text();
}

}  // namespace panelhost
