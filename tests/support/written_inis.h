// Every configuration file a test program writes, in order, with its text,
// so that the program can read each one again both ways at its end
// (read_ways.h): the files of the configuration tests are the cases the
// module's two ways of reading a file must agree on first.
#pragma once

#include <string>
#include <vector>

struct WrittenIni {
    std::string path;
    std::string text;
};

inline std::vector<WrittenIni>& WrittenInis() {
    static std::vector<WrittenIni> files;
    return files;
}

inline void NoteIfIni(const std::string& path, const std::string& text) {
    if (path.size() < 4) return;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ending == ".ini") WrittenInis().push_back({path, text});
}
