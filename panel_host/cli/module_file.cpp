// A run's module file: whether it is there, in which of the places a
// scenario's `module` is looked for, and whether it is of this program's
// width. Owns no state.
#include "module_file.h"

#include <windows.h>

#include <vector>

#include "program_files.h"  // ProgramHome, ModuleWidth, ProgramOfWidth
#include "text_encoding.h"  // AnsiPath, Narrow
#include "whole_files.h"  // FileThere

namespace panelhost {

namespace {

// A colon anywhere in the name counts, not just after a drive letter, and so does a leading slash
// of either kind; "sub\x.gau" has neither and is searched for in the folders.
bool Absolute(const std::string& path) {
    return path.find(':') != std::string::npos || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string CurrentFolder() {
    wchar_t folder[MAX_PATH] = L"";
    DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    // The call returns 0 on failure and the size it needs when the buffer is too small; either way
    // the empty result makes ModulePlaces leave this folder out.
    if (length == 0 || length >= MAX_PATH) return "";
    std::string text = Narrow(folder);
    // A drive's root already ends in a backslash ("C:\"), other folders do not.
    return text.back() == '\\' ? text : text + "\\";
}

}  // namespace

std::vector<std::string> ModulePlaces(const std::string& named, const std::string& scenarioFolder) {
    if (Absolute(named)) return {named};
    // When the other width's program is not there this is empty, FolderOf then gives an empty
    // folder, and the loop drops that place.
    std::string other = ProgramOfWidth(OwnWidth() == WIDTH_64 ? WIDTH_32 : WIDTH_64, nullptr);
    std::vector<std::string> places;
    for (const std::string& folder : {scenarioFolder, ProgramHome(), CurrentFolder(), FolderOf(other)}) {
        // Each folder ends in its separator, so joining is plain: "C:\s\" and "x.gau" give
        // "C:\s\x.gau". An empty folder would leave the bare name, which Windows takes from the
        // current folder, out of its turn.
        if (!folder.empty()) places.push_back(folder + named);
    }
    return places;
}

std::string ResolveModulePath(const std::string& named, const std::string& scenarioFolder) {
    if (named.empty()) return "";
    for (const std::string& place : ModulePlaces(named, scenarioFolder)) {
        if (FileThere(place)) return place;
    }
    // The name comes back even when nothing was found, so callers have to test FileThere on the
    // result themselves.
    return named;
}

std::string ModuleRefusal(const std::string& named, const std::string& resolved, const std::string& scenarioFolder) {
    // A `resolved` that is not there is searched for again from `named`, so the refusal rests on
    // the places as they are now.
    std::string path = FileThere(resolved) ? resolved : ResolveModulePath(named, scenarioFolder);
    if (!FileThere(path)) {
        std::string text = "no module " + named + ": looked for";
        for (const std::string& place : ModulePlaces(named, scenarioFolder)) text += "\n  " + place;
        return text;
    }
    int width = ModuleWidth(path);
    // With the width right, only the path can still be refused; PathRefusal's empty text means the
    // module is accepted.
    if (width == OwnWidth()) return PathRefusal(path);
    if (width == WIDTH_UNKNOWN) return path + " is not a Windows module (no PE header of either width)";
    std::string looked;
    // Here the width is known and not this program's, so ProgramOfWidth looks for the other
    // panelhost; when it finds none, the message falls back to general words.
    std::string other = ProgramOfWidth(width, &looked);
    return path + " is a " + WidthWords(width) + " module, for a " + WidthWords(width) + " simulator: this panelhost is " +
           WidthWords(OwnWidth()) + "; run it with " + (other.empty() ? std::string("the ") + WidthWords(width) + " panelhost.exe" : other);
}

std::string PathRefusal(const std::string& path) {
    std::string ansi;
    if (AnsiPath(path, &ansi)) return "";
    // Only a file that exists can have a short name, so the two causes are told apart.
    std::string why = FileThere(path) ? "the volume keeps no short (8.3) name for it"
                                      : "it is not there to have a short (8.3) name";
    return path + ": the module takes its paths in " + AnsiCodePageName() +
           ", which has not all of this one's characters, and " + why;
}

}  // namespace panelhost
