// Configuration files generated from a seed, as a builder's hand and tools
// might leave them: letter case of keys and sections, spaces, quotes of both
// kinds, duplicates, comments, lines without "=", values around every
// buffer's size, missing and empty sections, up to a thousand sounds. The
// same seed and number give the same file on every machine and width.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>  // getenv, strtoull

#include <string>
#include <utility>
#include <vector>

namespace ini_generator {

struct Random {
    uint64_t state;
    uint64_t Next() {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }
};

inline std::string IndexText(int i) {
    char text[16];
    snprintf(text, sizeof(text), i < 10 ? "0%d" : "%d", i);
    return text;
}

class IniWriter {
public:
    explicit IniWriter(Random& random) : r(random) {
        const char* const ends[] = {"\n", "\n", "\n", "\n", "\r\n", "\r\n", "\r"};
        end = r.Pick(ends);
    }

    std::string Build() {
        if (r.Chance(2)) text += "\xEF\xBB\xBF";  // a UTF-8 byte order mark
        if (r.Chance(5)) Line("Sound00=before any section.wav");
        sounds = SoundCount();
        nonAsciiNames = r.Chance(2);
        std::vector<int> order = {0, 1, 2, 3, 4, 5};
        for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[static_cast<size_t>(r.Below(static_cast<int>(i)))]);
        for (int section : order) {
            if (r.Chance(12)) continue;  // missing
            Section(section);
            if (r.Chance(4)) Section(section);  // a second section of that name
            if (r.Chance(6)) Junk();
        }
        return text;
    }

private:
    // [SECTION] Layout

    void Line(const std::string& line) {
        std::string written = line;
        if (r.Chance(1) && !written.empty()) written.insert(static_cast<size_t>(r.Below(static_cast<int>(written.size()))), 1, '\0');
        text += written + end;
    }

    std::string Spaces() {
        const char* const spaces[] = {"", "", "", "", " ", "  ", "\t", " \t "};
        return r.Pick(spaces);
    }

    std::string Cased(const std::string& name) {
        if (!r.Chance(30)) return name;
        std::string cased = name;
        for (char& c : cased) {
            if (r.Chance(50)) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
        }
        return cased;
    }

    // A key line: case, spaces around the name and "=", sometimes no "=".
    void Key(const std::string& key, const std::string& value) {
        std::string name = Cased(key);
        if (nonAsciiNames && r.Chance(10)) name.insert(static_cast<size_t>(r.Below(static_cast<int>(name.size()) + 1)), "\xC4");
        if (r.Chance(3)) {
            Line(Spaces() + name + Spaces());  // no "=": the default, and later lines of the key stay hidden
            return;
        }
        Line(Spaces() + name + Spaces() + "=" + Spaces() + value + Spaces());
        if (r.Chance(6)) Line(Cased(key) + "=" + Value(key));  // a later duplicate: the first counts
    }

    void Comment() {
        const char* const comments[] = {"; a comment", ";Sound05=commented.wav", "# Sound01=hash.wav", "",
                                         "   ", "\t", "no equals sign here", "=value without a name",
                                         "[Unclosed", "Lvar07", "; \xE9t\xE9"};
        Line(r.Pick(comments));
    }

    void Junk() {
        Line("[" + Cased("Other") + "]");
        Key("Sound01", "other.wav");
        Key("MaxSounds", "3");
    }

    // [SECTION] Values

    std::string Quoted(const std::string& value) {
        int kind = r.Below(10);
        if (kind == 0) return "\"" + value + "\"";
        if (kind == 1) return "'" + value + "'";
        if (kind == 2) return "'" + value + "\"";  // quotes that do not match
        if (kind == 3) return "\"" + value;
        return value;
    }

    std::string Name(int length) {
        const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:. ";
        std::string name;
        for (int i = 0; i < length; ++i) name += letters[r.Below(static_cast<int>(sizeof(letters)) - 1)];
        if (!name.empty() && r.Chance(3)) name[static_cast<size_t>(r.Below(length))] = '\xE9';
        return name;
    }

    // Lengths around the buffers a value goes into: 4 for "MaxSounds", 127
    // for the sounds' keys and "GlobalCommands", 129 for the engine-wide names.
    int Length() {
        int kind = r.Below(20);
        if (kind < 12) return r.Between(1, 24);
        if (kind < 13) return 0;
        if (kind < 15) return r.Between(124, 132);
        if (kind < 16) return r.Between(254, 262);
        if (kind < 17) return r.Between(1, 6);
        return r.Between(25, 123);
    }

    std::string Integer() {
        const char* const forms[] = {"0",  "1",   "50",   "99",     "100", "-1",   "-7",  "250", "+5",          "0x10",
                                     "'8'", "\"7\"", "",   "abc",    "1e3", "007",  "-0",  "-",   "99999999999", "12abc",
                                     " 5", "0b11", "2147483648", "-2147483649"};
        return r.Chance(40) ? std::to_string(r.Between(-200, 300)) : r.Pick(forms);
    }

    // Forms that give a thousand sounds (cut to 4 characters, clamped) are
    // rare: a thousand sounds read key by key take half a second.
    std::string MaxSounds() {
        const char* const forms[] = {"", "x", "12abc", "-3", "+7", "0012", "'12'", "\"12\"", "\"1234\"", "1e2", " 5 "};
        const char* const large[] = {"10000", "5000", "'1000'", "1200"};
        int kind = r.Below(1000);
        if (kind < 850) return Quoted(std::to_string(sounds));
        if (kind < 997) return r.Pick(forms);
        return r.Pick(large);
    }

    std::string SoundFile() {
        const char* const files[] = {"engine.wav", "\\sub\\x.wav", "/sub/y.wav", ".\\rel\\z.wav", "..\\up.wav",
                                     "D:\\abs\\a.wav", "a,b.wav", "", "gear.wav", "Sound\\kvz\\gear.wav"};
        const char* const volumes[] = {"80", "150", "0.5", "-1500", "0", "abc", "-2.5e2", "+7", "99.9", "1e2", " 50", "-10001", ""};
        std::string value = r.Chance(85) ? r.Pick(files) : Name(Length());
        if (r.Chance(45)) value += "," + std::string(r.Pick(volumes));
        return Quoted(value);
    }

    std::string Value(const std::string& key) {
        if (key == "MaxSounds") return MaxSounds();
        if (key == "ErrorFlag" || key == "OldVolumeControl") return Integer();
        if (key.compare(0, 5, "Sound") == 0) return SoundFile();
        return Quoted(Name(Length()));
    }

    // [SECTION] Sections

    // Mostly a few sounds: read key by key, each sound costs five profile
    // calls of some 0.1 ms under Wine, and the large tables are there to
    // show the indexes of three digits and the clamp.
    int SoundCount() {
        int kind = r.Below(1000);
        if (kind < 850) return r.Between(0, 8);
        if (kind < 980) return r.Between(9, 40);
        if (kind < 997) return r.Between(41, 200);
        return r.Between(201, 1000);
    }

    void Section(int which) {
        const char* const names[] = {"Config", "Sounds", "LVars", "Volume_Variables", "Pan_Variables",
                                     "Frequency_Variables"};
        std::string name = Cased(names[which]);
        int header = r.Below(40);
        if (header == 0) {
            Line("[ " + name + " ]");
        } else if (header == 1) {
            Line("[" + name + "] trailing words");
        } else if (header == 2) {
            Line(Spaces() + "[" + name + "]" + Spaces());
        } else {
            Line("[" + name + "]");
        }
        if (which == 0) {
            ConfigKeys();
        } else {
            SoundKeys(which == 1 ? "Sound" : "Lvar");
        }
    }

    void ConfigKeys() {
        const char* const keys[] = {"MaxSounds",    "ErrorFlag", "OldVolumeControl", "VolumeVarIn", "PanVarIn",
                                    "VolumeVarOut", "PanVarOut", "VolumePlayed",     "PanPlayed",   "LoopPlayed",
                                    "LoopOut",      "GlobalCommands"};
        for (const char* key : keys) {
            if (r.Chance(std::string(key) == "MaxSounds" ? 90 : 30)) Key(key, Value(key));
            if (r.Chance(5)) Comment();
        }
    }

    void SoundKeys(const std::string& prefix) {
        // A large table names a few of its sounds; a small one most of them.
        int named = sounds <= 40 ? sounds : r.Between(10, 60);
        for (int n = 0; n < named; ++n) {
            int index = sounds <= 40 ? n : r.Below(sounds);
            if (sounds <= 40 && !r.Chance(75)) continue;
            std::string key = prefix + IndexText(index);
            if (r.Chance(3)) key = prefix + (r.Chance(50) ? std::to_string(index) : "0" + IndexText(index));
            Key(key, Value(prefix == "Sound" ? "Sound" : key));
            if (r.Chance(4)) Comment();
        }
        if (r.Chance(5)) Key(prefix + IndexText(sounds), "beyond the last sound");
    }

    Random& r;
    std::string text;
    std::string end;
    int sounds = 0;
    bool nonAsciiNames = false;
};

// Which files of a seed's series a test goes through: the seed and the count,
// each from its environment variable where that is set.
struct Series {
    unsigned long long seed;
    unsigned long long cases;
};

inline unsigned long long EnvNumber(const char* name, unsigned long long fallback) {
    const char* text = getenv(name);
    return text != nullptr && text[0] != 0 ? strtoull(text, nullptr, 0) : fallback;
}

inline Series SeriesFrom(const char* seedVariable, unsigned long long seed, const char* casesVariable,
                         unsigned long long cases) {
    return {EnvNumber(seedVariable, seed), EnvNumber(casesVariable, cases)};
}

// A slice of a series, for shards run side by side: shard i of N goes
// through the files n with n mod N == i, so that the N shards together go
// through the very files one whole run would. The variable holds "i/N";
// unset, the slice is the whole series (0/1); malformed, it has no shards.
struct Slice {
    unsigned shard = 0;
    unsigned shards = 1;
    bool Valid() const { return shards > 0 && shard < shards; }
    unsigned long long FilesOf(unsigned long long cases) const {
        return Valid() && cases > shard ? (cases - shard + shards - 1) / shards : 0;
    }
};

inline Slice SliceFrom(const char* variable) {
    Slice slice;
    const char* text = getenv(variable);
    if (text == nullptr || text[0] == 0) return slice;
    char rest = 0;
    if (sscanf(text, "%u/%u%c", &slice.shard, &slice.shards, &rest) != 2) slice.shards = 0;
    return slice;
}

// File n of a seed's series.
inline std::string GeneratedIni(unsigned long long seed, unsigned long long n) {
    Random random{seed * 0x100000001B3ULL + n};
    return IniWriter(random).Build();
}

}  // namespace ini_generator
