// The bands of a sound baseline: written from the render's levels, read back
// a line at a time (a band line without a word of its own allocated: a long
// run has thousands), and compared window by window. Holds no state.
#include "baseline_bands.h"

#include <math.h>    // floor, fabs, log10, pow
#include <stdio.h>   // snprintf
#include <string.h>  // memcmp, strlen, strncmp

#include <algorithm>  // std::copy, std::remove, std::sort, std::stable_sort, std::unique

#include "../../render/render_levels.h"  // WindowBandDb, BandNominalHz
#include "baseline_lanes.h"              // PlainDecimal

namespace panelhost {

namespace {

// Turns a render's per-window band levels into text lines where runs of equal windows share one
// line, parses such lines back, and reports where the two differ. Reading fills one BaselineBands
// in order: ReadBandsLine sets the bands and channels that ReadBandLine then uses to size and
// place each line's levels. DifferingBands walks the windows of baseline and render together and
// passes its raw spans through Bridged and then Grouped. BandSpanText and ShownBands describe one
// resulting span, and LargestBandDifference gives the margin. Window numbers are the shared
// coordinate throughout, converted to seconds just for text and for the page.
enum {
    SHOWN_WINDOWS = 6000,  // the windows of a difference the page is given: its first 60 s
    LINES_LISTED = 4,      // the baseline lines a difference quotes one by one; beyond, their range
};

// With the 10 ms windows of this baseline, window 150 starts at 1.5 s. A span's exclusive end
// converts the same way, so the end of one run and the start of the next print alike.
double Seconds(int window) { return static_cast<double>(window) / LEVEL_WINDOWS_PER_SECOND; }

std::string DbText(int db) {
    // BAND_FLOOR_DB is a positive number of decibels, so it is negated here. A level at the floor
    // stands for anything at or below it, hence "below" rather than a figure.
    if (db <= -BAND_FLOOR_DB) return "silence (below -" + std::to_string(BAND_FLOOR_DB) + " dBFS)";
    return std::to_string(db) + " dBFS";
}

// "63 Hz", "707 Hz", "1 kHz", "5.7 kHz".
std::string HzText(double hz) {
    char text[32];
    if (hz < 1000) snprintf(text, sizeof(text), "%.0f Hz", hz);
    else if (hz == floor(hz / 1000) * 1000) snprintf(text, sizeof(text), "%.0f kHz", hz / 1000);
    else snprintf(text, sizeof(text), "%.1f kHz", hz / 1000);
    return text;
}

// A line's words as places in it, without copies.
struct Word {
    // Points into the line that was split and has no terminating zero, so the line must outlive
    // the word and reads must stay within length.
    const char* at;
    size_t length;
    // The lengths are compared first because strncmp alone would accept a word that merely begins
    // like text or is cut short of it.
    bool Is(const char* text) const { return strlen(text) == length && strncmp(at, text, length) == 0; }
    std::string Text() const { return std::string(at, length); }
};

std::vector<Word> Words(const char* text) {
    std::vector<Word> words;
    // Room for a stereo line with every band: "band", FROM and TO, two channels of levels and one
    // "|" make 2 * LEVEL_BANDS + 4 words, so such a line costs one allocation.
    words.reserve(2 * LEVEL_BANDS + 4);
    for (const char* c = text; *c;) {
        while (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n') ++c;
        const char* start = c;
        while (*c && *c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') ++c;
        // Blanks at the end of the line leave an empty stretch here, which is not a word.
        if (c > start) words.push_back({start, static_cast<size_t>(c - start)});
    }
    return words;
}

// A whole dBFS level of a band: "-80" to "0", digits and a sign alone.
bool BandLevel(const Word& word, int* db) {
    // i skips the sign. What follows must be one or two digits, so an empty word, a lone "-" and
    // "-100" all fail on the next line, before at[0] is read again below.
    size_t i = word.length > 0 && word.at[0] == '-' ? 1 : 0;
    if (word.length == i || word.length - i > 2) return false;
    int value = 0;
    for (; i < word.length; ++i) {
        if (word.at[i] < '0' || word.at[i] > '9') return false;
        value = value * 10 + (word.at[i] - '0');
    }
    if (word.at[0] == '-') value = -value;
    // "-0" is refused although its value is in range, because BandLines writes zero without a
    // sign.
    if (value > 0 || value < -BAND_FLOOR_DB || (value == 0 && word.at[0] == '-')) return false;
    *db = value;
    return true;
}

// FROM or TO: seconds from 0 to the longest run, as the baseline's other lines write them.
bool Seconds(const Word& word, double* seconds) {
    // The order matters: the value is looked at after PlainDecimal has accepted the word and set
    // it.
    return PlainDecimal(word.at, word.length, seconds) && *seconds >= 0 && *seconds <= MAX_SCENARIO_SECONDS;
}

std::string Quoted(const std::vector<Word>& words, size_t from, size_t count) {
    std::string text;
    // Stops at the last word, so a count reaching past the end quotes what there is.
    for (size_t i = from; i < from + count && i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i].Text();
    return "'" + text + "'";
}

int BandAt(const BaselineBands& bands, int window, int channel, int band) {
    // Windows are outermost, then channels, then bands. With 2 channels and 8 bands, window 3,
    // channel 1, band 2 is at (3 * 2 + 1) * 8 + 2 = 58. The stride is the baseline's own band
    // count, even when fewer bands are compared.
    return bands.db[(static_cast<size_t>(window) * bands.channels + channel) * bands.bands + band];
}

// A band's share of its window, counted from BAND_SHARE_FLOOR_DB up; a window
// too quiet to judge has none (false).
bool Share(double bandDb, double levelDb, double* share) {
    // In a window of -12 dBFS, a band at -23 has a share of -11 dB, and one at -50 would have -38
    // but counts as -20. Two bands far below their windows therefore compare as equal, however
    // much their own levels moved.
    if (levelDb <= BAND_JUDGED_DBFS) return false;
    *share = bandDb - levelDb < BAND_SHARE_FLOOR_DB ? BAND_SHARE_FLOOR_DB : bandDb - levelDb;
    return true;
}

// Both keep their bands from the lowest up, so the smaller count is the set they share and a band
// index means the same band in each.
int CommonBands(const BaselineBands& then, const SoundLevels& now) { return then.bands < now.bands ? then.bands : now.bands; }

// The power mean of levels in dB.
double MeanDb(const std::vector<double>& dbs) {
    // Levels are averaged as power, not as decibels: -10 and -20 dB give (0.1 + 0.01) / 2 = 0.055,
    // or -12.6 dB, where a plain mean would say -15. With no levels the power is 0 and the result
    // minus infinity, which LevelText prints as silence.
    double power = 0;
    for (double db : dbs) power += pow(10.0, db / 10.0);
    return 10.0 * log10(power / (dbs.empty() ? 1 : dbs.size()));
}

std::string LevelText(double db) {
    char text[48];
    if (db <= -BAND_FLOOR_DB) snprintf(text, sizeof(text), "silence");
    else snprintf(text, sizeof(text), "%.1f dBFS", db);
    return text;
}

// Whether every window of [from, to) is too quiet to judge on the channel, in the baseline or now.
bool Unjudged(const std::vector<double>& thenLevels, const std::vector<double>& nowLevels, int channels, int channel,
              int from, int to) {
    for (int w = from; w < to; ++w) {
        size_t at = static_cast<size_t>(w) * channels + channel;
        // One window that is loud enough on both sides settles it: the band was judged there and
        // found not to differ, so the spans around it stay apart.
        if (thenLevels[at] > BAND_JUDGED_DBFS && nowLevels[at] > BAND_JUDGED_DBFS) return false;
    }
    return true;
}

// A band's spans with nothing but windows too quiet to judge between them as
// one: the pauses of a pulsing horn do not make each pulse a difference.
std::vector<BandSpan> Bridged(std::vector<BandSpan> spans, const std::vector<double>& thenLevels,
                              const std::vector<double>& nowLevels, int channels) {
    // Each span is compared with the last one kept, so spans of the same channel and band have to
    // be neighbours and in order of time.
    std::stable_sort(spans.begin(), spans.end(), [](const BandSpan& a, const BandSpan& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.band != b.band ? a.band < b.band : a.from < b.from;
    });
    std::vector<BandSpan> bridged;
    for (const BandSpan& span : spans) {
        // Fetched anew for each span, since push_back may move the elements and leave an older
        // pointer dangling.
        BandSpan* last = bridged.empty() ? nullptr : &bridged.back();
        if (last != nullptr && last->channel == span.channel && last->band == span.band &&
            Unjudged(thenLevels, nowLevels, channels, span.channel, last->to, span.from)) {
            last->to = span.to;
            // The moves add up over the pieces, so a band that differs in many pulses can outweigh
            // one that differs in a single pulse when Grouped picks the name.
            last->moved += span.moved;
            continue;
        }
        bridged.push_back(span);
    }
    return bridged;
}

// A channel's spans that overlap as one, named by the band that moved most,
// in order of their start (then of their channel).
std::vector<BandSpan> Grouped(std::vector<BandSpan> spans) {
    std::stable_sort(spans.begin(), spans.end(), [](const BandSpan& a, const BandSpan& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.from < b.from;
    });
    std::vector<BandSpan> groups;
    for (const BandSpan& span : spans) {
        BandSpan* last = groups.empty() ? nullptr : &groups.back();
        // Spans that merely touch stay separate, as to is exclusive. [100, 200) and [150, 250)
        // become [100, 250), while one starting at 250 opens a new group.
        if (last == nullptr || last->channel != span.channel || span.from >= last->to) {
            groups.push_back(span);
            continue;
        }
        last->to = span.to > last->to ? span.to : last->to;
        // moved stays the largest of any single span and is not summed across bands. When a later
        // span beats it, the band named so far goes to also and the new one takes its place.
        if (span.moved > last->moved) {
            last->also.push_back(last->band);
            last->band = span.band, last->moved = span.moved;
        } else {
            last->also.push_back(span.band);
        }
    }
    for (BandSpan& group : groups) {
        std::vector<int>& also = group.also;
        // A band can enter also twice, or end up as the group's name after being listed, when it
        // has several spans within one group. Sorting lets unique drop the repeats, and the named
        // band is then removed.
        std::sort(also.begin(), also.end());
        also.erase(std::unique(also.begin(), also.end()), also.end());
        also.erase(std::remove(also.begin(), also.end(), group.band), also.end());
    }
    // The groups arrive in channel order, and a stable sort keeps that order for groups that start
    // at the same window.
    std::stable_sort(groups.begin(), groups.end(), [](const BandSpan& a, const BandSpan& b) { return a.from < b.from; });
    return groups;
}

}  // namespace

std::string BandName(int band) {
    double low = BandLowHz(band), high = BandHighHz(band);
    std::string from = HzText(low);
    // The unit is dropped from the lower edge when both edges print in the same one. A range from
    // 707 Hz to 1.4 kHz keeps both units.
    if ((low < 1000) == (high < 1000)) from = from.substr(0, from.find(' '));  // "2.8 to 5.7 kHz"
    return "the " + HzText(BandNominalHz(band)) + " band (" + from + " to " + HzText(high) + ")";
}

std::string BandsLine(const SoundLevels& levels) {
    // A render without bands adds no line at all, which a reader then sees as bandsLine 0.
    if (levels.bands == 0) return "";
    std::string text = "bands";
    for (int b = 0; b < levels.bands; ++b) text += " " + std::to_string(BandNominalHz(b));
    return text + "\n";
}

std::string BandLines(const SoundLevels& levels) {
    if (levels.bands == 0) return "";
    const size_t perWindow = static_cast<size_t>(levels.channels * levels.bands);
    const uint8_t* db = levels.bandDb.data();
    std::string text;
    int windows = levels.Windows();
    // Each pass takes the longest run of windows whose levels are byte for byte those of start, in
    // every channel. If windows 100 to 149 are equal, the line begins "band 1.00 1.50".
    for (int start = 0; start < windows;) {
        int end = start + 1;
        while (end < windows && memcmp(db + end * perWindow, db + start * perWindow, perWindow) == 0) ++end;
        char line[64];
        snprintf(line, sizeof(line), "band %.2f %.2f", Seconds(start), Seconds(end));
        text += line;
        for (int c = 0; c < levels.channels; ++c) {
            if (c > 0) text += " |";
            for (int b = 0; b < levels.bands; ++b) text += " " + std::to_string(WindowBandDb(levels, start, c, b));
        }
        text += "\n";
        // The next line starts exactly where this one ended, as ReadBandLine demands. No window is
        // left out, silent ones included.
        start = end;
    }
    return text;
}

// The blank after "band" keeps the "bands" line from matching.
bool IsBandLine(const char* text) { return strncmp(text, "band ", 5) == 0; }

bool ReadBandsLine(const std::vector<std::string>& words, int lineNumber, int channels, BaselineBands* bands,
                   std::string* error) {
    std::string all;
    for (int b = 0; b < LEVEL_BANDS; ++b) all += " " + std::to_string(BandNominalHz(b));
    // At least one band must be named, and no more than LEVEL_BANDS. The centres have to match
    // from the lowest without a gap, so "bands 63 125" reads and "bands 125 250" does not. The
    // first word itself is left to the caller.
    bool known = words.size() >= 2 && words.size() <= 1 + LEVEL_BANDS;
    for (size_t i = 1; known && i < words.size(); ++i) known = words[i] == std::to_string(BandNominalHz(static_cast<int>(i) - 1));
    if (!known) {
        std::string found;
        for (size_t i = 1; i < words.size(); ++i) found += (i > 1 ? " " : "") + words[i];
        *error = "expected bands" + all + " (the octave bands' centres in Hz from the lowest, as many as its render "
                 "kept), not '" + found + "'";
        return false;
    }
    // Zero means no such line yet, so line numbers have to count from 1.
    if (bands->bandsLine > 0) {
        *error = "expected one bands line, not a second (the first is line " + std::to_string(bands->bandsLine) + ")";
        return false;
    }
    if (channels < 1) {
        *error = "expected its channels before its bands";
        return false;
    }
    // Written after every check has passed, so a refused line leaves bands as it was.
    bands->bandsLine = lineNumber;
    bands->bands = static_cast<int>(words.size()) - 1;
    bands->channels = channels;
    return true;
}

bool ReadBandLine(const char* text, int lineNumber, long windowCount, BaselineBands* bands, std::string* error) {
    // Needs a successful ReadBandsLine first, for the channel and band counts. The words point
    // into text.
    std::vector<Word> words = Words(text);
    const size_t channels = static_cast<size_t>(bands->channels), count = static_cast<size_t>(bands->bands);
    // Three leading words, the levels, and a "|" between channels: 2 channels of 8 bands make 3 +
    // 16 + 1 = 20. The exact count is also what keeps the word index in the loops below within the
    // line.
    const size_t expected = 3 + channels * count + (channels - 1);
    if (words.size() != expected) {
        *error = "expected band FROM TO and the " + std::to_string(count) + " bands' levels of each of its " +
                 std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") +
                 (channels > 1 ? ", a '|' between them" : "") + ", not " + std::to_string(words.size()) + " words";
        return false;
    }
    double from = 0, to = 0;
    if (!Seconds(words[1], &from) || !Seconds(words[2], &to)) {
        char what[200];
        snprintf(what, sizeof(what), "expected FROM TO in seconds, from 0 to %.0f (the longest run), not %s",
                 MAX_SCENARIO_SECONDS, Quoted(words, 1, 2).c_str());
        *error = what;
        return false;
    }
    // Rounded to the nearest window, since a decimal time times 100 may land just under a whole
    // number: 0.29 gives 28.999..., which floor alone would turn into 28.
    int first = static_cast<int>(floor(from * LEVEL_WINDOWS_PER_SECOND + 0.5));
    int last = static_cast<int>(floor(to * LEVEL_WINDOWS_PER_SECOND + 0.5));
    // Lines must join without gap or overlap, the first starting at 0.00, because db and lines are
    // indexed by window and hold no times. An empty or backward range is refused too.
    if (first != bands->Windows() || last <= first) {
        char what[160];
        snprintf(what, sizeof(what), "expected FROM %.2f (where the band line before ends) and a TO after it, not %s",
                 Seconds(bands->Windows()), Quoted(words, 1, 2).c_str());
        *error = what;
        return false;
    }
    if (windowCount >= 0 && last > windowCount) {
        *error = "expected band levels within the " + std::to_string(windowCount) + " windows it names, not to " +
                 words[2].Text() + " s";
        return false;
    }
    // Where this line's levels begin. A failure further on cuts db back to here, so that no half
    // window remains and Windows() stays right.
    const size_t at = bands->db.size();
    for (size_t c = 0, word = 3; c < channels; ++c) {
        // For the first channel the test stops before word++, as no "|" precedes it. For the
        // others the index has already moved on, which is why the message quotes words[word - 1].
        if (c > 0 && !words[word++].Is("|")) {
            bands->db.resize(at);
            *error = "expected '|' between the channels' band levels, not '" + words[word - 1].Text() + "'";
            return false;
        }
        for (size_t b = 0; b < count; ++b, ++word) {
            int db = 0;
            if (!BandLevel(words[word], &db)) {
                bands->db.resize(at);
                *error = "expected a band's level in whole dBFS from -" + std::to_string(BAND_FLOOR_DB) +
                         " (silence) to 0, not '" + words[word].Text() + "'";
                return false;
            }
            bands->db.push_back(static_cast<int8_t>(db));
        }
    }
    // The first window's levels, then the same for each further window of the run.
    const size_t perWindow = channels * count;
    // A separate copy, because inserting a range of db into db itself would read through iterators
    // that the insertion makes invalid.
    int8_t window[2 * LEVEL_BANDS];
    std::copy(bands->db.begin() + at, bands->db.end(), window);
    for (int w = first + 1; w < last; ++w) bands->db.insert(bands->db.end(), window, window + perWindow);
    // One entry per window, keeping lines as long as Windows(), so a difference found later can
    // name the line it came from.
    bands->lines.insert(bands->lines.end(), static_cast<size_t>(last - first), lineNumber);
    return true;
}

BandDifferences DifferingBands(const BaselineBands& then, const std::vector<double>& thenLevels, const SoundLevels& now,
                               const std::vector<double>& nowLevels, int shortest, double toleranceDb) {
    BandDifferences differences;
    // The baseline sets the length and the channels, so now and both level lists must cover as
    // many windows with the same channel count.
    const int windows = then.Windows(), bands = CommonBands(then, now), channels = then.channels;
    std::vector<int> starts(static_cast<size_t>(channels * bands), -1);  // [channel * bands + band]: a span open since
    std::vector<double> sums(starts.size(), 0.0);                       // and its share's moves so far
    std::vector<BandSpan> spans;
    // Runs one window past the end. Nothing is judged there, so every span still open is closed by
    // the same code as the others.
    for (int w = 0; w <= windows; ++w) {
        for (int c = 0; c < channels; ++c) {
            // The window's shares, where it is loud enough then and now (the rows read where they stand: thousands of windows).
            size_t at = static_cast<size_t>(w) * channels + c;
            bool judged = w < windows && thenLevels[at] > BAND_JUDGED_DBFS && nowLevels[at] > BAND_JUDGED_DBFS;
            // Each row is found with its own band count, as the two may differ. The render holds
            // its levels as positive decibels below full scale, hence the minus sign at its Share
            // call.
            const int8_t* before = judged ? &then.db[at * then.bands] : nullptr;
            const uint8_t* after = judged ? &now.bandDb[at * now.bands] : nullptr;
            for (int b = 0; b < bands; ++b) {
                double moved = 0;
                if (judged) {
                    double shareThen = 0, shareNow = 0;
                    Share(before[b], thenLevels[at], &shareThen);
                    Share(-after[b], nowLevels[at], &shareNow);
                    moved = fabs(shareNow - shareThen);
                    // Kept for every judged window, within the tolerance or not, so a met
                    // comparison can still report its margin. The first judged window is taken
                    // even if nothing moved, and of equal moves the earliest stays.
                    if (differences.window < 0 || moved > differences.largestDb) {
                        differences.largestDb = moved, differences.window = w, differences.channel = c, differences.band = b;
                    }
                }
                // A move of exactly the tolerance does not differ. For -23 in a -12 dBFS window
                // against -13 in one of the same level, the shares are -11 and -1 dB, a move of 10
                // dB that exceeds a tolerance of 6.
                bool differs = judged && moved > toleranceDb;
                int& start = starts[static_cast<size_t>(c * bands + b)];
                double& sum = sums[static_cast<size_t>(c * bands + b)];
                if (differs && start < 0) start = w, sum = 0;
                if (differs) sum += moved;
                // Nothing to close while the span goes on or when none is open. A window too quiet
                // to judge does end a span here, and Bridged joins the pieces afterwards.
                if (differs || start < 0) continue;
                // w is the first window after the span, so the difference is its length, and
                // exactly shortest is enough. The length is tested before bridging, so each piece
                // has to reach it alone.
                if (w - start >= shortest) {
                    BandSpan span;
                    span.channel = c, span.band = b, span.from = start, span.to = w, span.moved = sum;
                    spans.push_back(span);
                }
                start = -1;
            }
        }
    }
    // Bridging comes first because it needs spans of a single band; grouping merges bands and no
    // longer keeps where each one ended.
    differences.spans = Grouped(Bridged(spans, thenLevels, nowLevels, channels));
    return differences;
}

std::string BandSpanText(const BaselineBands& then, const std::vector<double>& thenLevels, const SoundLevels& now,
                         const std::vector<double>& nowLevels, const BandSpan& span) {
    std::vector<int> lines, before;
    std::vector<double> after, levelThen, levelNow;
    for (int w = span.from; w < span.to; ++w) {
        size_t at = static_cast<size_t>(w) * then.channels + span.channel;
        levelThen.push_back(thenLevels[at]);
        levelNow.push_back(nowLevels[at]);
        after.push_back(WindowBandDb(now, w, span.channel, span.band));
        int line = then.lines[static_cast<size_t>(w)];
        // All windows on one baseline line have equal levels, so the line's first window within
        // the span speaks for the rest.
        if (!lines.empty() && lines.back() == line) continue;
        lines.push_back(line);
        before.push_back(BandAt(then, w, span.channel, span.band));
    }
    std::string text = "in " + BandName(span.band) + ": ";
    if (lines.size() <= LINES_LISTED) {
        for (size_t i = 0; i < lines.size(); ++i) {
            text += (i == 0 ? "" : ", ") + DbText(before[i]) + " (line " + std::to_string(lines[i]) + ")";
        }
    } else {
        int lowest = before[0], highest = before[0];
        for (int db : before) lowest = db < lowest ? db : lowest, highest = db > highest ? db : highest;
        text += (lowest == highest ? "" : std::to_string(lowest) + " to ") + DbText(highest) + " (lines " + std::to_string(lines.front()) + " to " +
                std::to_string(lines.back()) + ")";
    }
    double bandNow = MeanDb(after);
    char now_[160];
    // The 0.05 dB of slack lets a mean that rounding left just above the floor still read as
    // silence. The temporary strings behind c_str() live until the snprintf call is done.
    snprintf(now_, sizeof(now_), " in the baseline, %s now, in a level of %s then and %s now",
             bandNow <= -BAND_FLOOR_DB + 0.05 ? DbText(-BAND_FLOOR_DB).c_str() : LevelText(bandNow).c_str(),
             LevelText(MeanDb(levelThen)).c_str(), LevelText(MeanDb(levelNow)).c_str());
    text += now_;
    if (span.also.empty()) return text;
    // "; the 250 Hz, 500 Hz and 8 kHz bands too"
    text += "; the ";
    for (size_t i = 0; i < span.also.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == span.also.size() ? " and " : ", ") + HzText(BandNominalHz(span.also[i]));
    }
    return text + (span.also.size() == 1 ? " band too" : " bands too");
}

BandLevels ShownBands(const BaselineBands& then, const SoundLevels& now, const BandSpan& span) {
    BandLevels shown;
    const int bands = CommonBands(then, now);
    for (int b = 0; b < bands; ++b) shown.bandsHz.push_back(BandNominalHz(b));
    shown.band = span.band;
    shown.fromSeconds = Seconds(span.from);
    // A span of 7000 windows is shown up to its 6000th; the span itself is not changed.
    int to = span.to - span.from > SHOWN_WINDOWS ? span.from + SHOWN_WINDOWS : span.to;
    for (int w = span.from; w < to; ++w) {
        std::vector<int> before, after;
        for (int b = 0; b < bands; ++b) {
            before.push_back(BandAt(then, w, span.channel, b));
            after.push_back(WindowBandDb(now, w, span.channel, b));
        }
        // One row a window in both lists, so the same index in then and now is the same moment,
        // and a column is the band at that place in bandsHz.
        shown.then.push_back(before);
        shown.now.push_back(after);
    }
    return shown;
}

std::string LargestBandDifference(const BandDifferences& differences, int channels) {
    // A window of -1 means no window was loud enough on both sides, so the other fields hold
    // defaults and must not be printed as a measurement.
    if (differences.window < 0) return "no window loud enough to judge its bands";
    char text[200];
    snprintf(text, sizeof(text), "the largest difference of a band's share of its window: %.1f dB at %.2f s in the %s band%s",
             differences.largestDb, Seconds(differences.window), HzText(BandNominalHz(differences.band)).c_str(),
             channels == 1 ? "" : differences.channel == 0 ? " on the left" : " on the right");
    return text;
}

}  // namespace panelhost
