// Walking the suite's folders for scenarios, in a stable order (a folder's
// files by name, then its subfolders by name), leaving out hidden folders
// and the suite's own out folder, and those of other shards. Holds no state.
#include "suite_finding.h"

#include <windows.h>

#include <stdint.h>

#include <algorithm>

namespace panelhost {

namespace {

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = "";
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? full : path;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':') {
        path.pop_back();
    }
    return path;
}

bool EndsWithScn(const std::string& name) {
    return name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".scn") == 0;
}

bool Contains(const std::string& text, const std::string& part) {
    std::string a = text, b = part;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    return a.find(b) != std::string::npos;
}

// -k given several times picks what any of them picks; none given picks every name.
bool Picked(const std::string& name, const std::vector<std::string>& picks) {
    for (const std::string& pick : picks) {
        if (Contains(name, pick)) return true;
    }
    return picks.empty();
}

// The scenario files under `folder` (full path), relative to `root`'s length.
void Walk(const std::string& folder, size_t rootLength, const std::string& skip, std::vector<std::string>* names) {
    std::vector<std::string> files, folders;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name.empty() || name[0] == '.') continue;
        std::string path = folder + "\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (_stricmp(path.c_str(), skip.c_str()) != 0) folders.push_back(path);
        } else if (EndsWithScn(name)) {
            files.push_back(path.substr(rootLength));
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    names->insert(names->end(), files.begin(), files.end());
    for (const std::string& sub : folders) Walk(sub, rootLength, skip, names);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Where the suite's runs go unless --out says: panelhost-test beside the
// first folder, or inside the current folder when that is the one searched
// (beside it would be outside the builder's project).
std::string DefaultOutFolder(const std::vector<std::string>& folders) {
    std::string first = FullPath(folders.front());
    if (IsFile(first)) first = ParentOf(first);
    bool current = _stricmp(WithoutTrailingSlash(first).c_str(), WithoutTrailingSlash(FullPath(".")).c_str()) == 0;
    return current ? first + "\\panelhost-test" : ParentOf(WithoutTrailingSlash(first)) + "\\panelhost-test";
}

// The part of the out folder a folder's runs go under: none for a single
// folder, else its own name (numbered where two share one).
std::string OutPrefix(const std::vector<std::string>& folders, size_t index) {
    if (folders.size() == 1) return "";
    std::string name = BaseName(WithoutTrailingSlash(FullPath(folders[index])));
    int same = 0;
    for (size_t i = 0; i < index; ++i) same += BaseName(WithoutTrailingSlash(FullPath(folders[i]))) == name ? 1 : 0;
    return same == 0 ? name + "\\" : name + "-" + std::to_string(same + 1) + "\\";
}

// FNV-1a (32 bits) of the text's bytes: the same on every host, width and run.
uint32_t Fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

int ShardOf(const std::string& name, int shards) {
    return shards <= 1 ? 1 : static_cast<int>(Fnv1a(name) % static_cast<uint32_t>(shards)) + 1;
}

std::string ForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

SuiteFound FindSuiteScenarios(const SuiteOptions& options) {
    SuiteFound result;
    std::vector<std::string> folders = options.folders.empty() ? std::vector<std::string>{"."} : options.folders;
    result.outFolder = options.outFolder.empty() ? DefaultOutFolder(folders) : WithoutTrailingSlash(options.outFolder);
    std::string skip = WithoutTrailingSlash(FullPath(result.outFolder));
    for (size_t i = 0; i < folders.size(); ++i) {
        std::string given = WithoutTrailingSlash(folders[i]);
        bool single = IsFile(given);
        if (!single && !IsFolder(given)) {
            result.missing.push_back(given);
            continue;
        }
        std::string root = single ? ParentOf(given) : given;
        std::vector<std::string> names;
        if (single) names.push_back(BaseName(given));
        else Walk(root, root.size() + 1, skip, &names);
        for (const std::string& name : names) {
            SuiteScenario scenario;
            scenario.path = root + "\\" + name;
            scenario.folder = root;
            scenario.suiteName = ForwardSlashes(root);
            scenario.name = ForwardSlashes(name);
            // Another shard's scenario is that shard's to fly or to name as left out.
            bool ours = ShardOf(scenario.name, options.shards) == options.shard;
            bool namedByPick = !options.picks.empty() && Picked(name, options.picks);
            bool hidden = BaseName(name)[0] == '_' && !single && !namedByPick;
            if (hidden) {
                if (ours) result.leftOut.push_back(scenario.name);
                continue;
            }
            if (!Picked(scenario.name, options.picks)) continue;
            if (!ours) {
                ++result.inOtherShards;
                continue;
            }
            std::string stem = name.substr(0, name.size() - 4);
            scenario.outFolder = result.outFolder + "\\" + OutPrefix(folders, i) + stem;
            scenario.baseline = root + "\\" + stem + ".baseline";
            result.scenarios.push_back(scenario);
        }
    }
    return result;
}

}  // namespace panelhost
