// Walking the suite's folders for scenarios, in a stable order (a folder's
// files by name, then its subfolders by name), leaving out hidden folders,
// the suite's own out folder, those of other shards and a folder already
// searched (by its volume and file index: a link or junction back up the
// tree). A folder that cannot be listed is kept, with why, where its
// scenarios would be. Holds no state.
#include "suite_finding.h"

#include <windows.h>

#include <stdint.h>

#include <algorithm>
#include <set>
#include <utility>

#include "../text_encoding.h"  // Widen, Narrow
#include "../whole_files.h"    // FullPath, JoinPath, IsFolder

namespace panelhost {

namespace {

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SamePath(const std::string& a, const std::string& b) {
    return _wcsicmp(Widen(FullPath(a)).c_str(), Widen(FullPath(b)).c_str()) == 0;
}

// Takes off every trailing slash but keeps the one in C:\, because C: alone means the current
// folder of that drive. A lone slash stays too.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':') {
        path.pop_back();
    }
    return path;
}

// The size test wants at least one character before the extension, so a file named just .scn is
// not a scenario.
bool EndsWithScn(const std::string& name) {
    return name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".scn") == 0;
}

// -k: in any letter case of the ASCII letters (a name's other characters as written).
std::string AsciiLower(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

bool Contains(const std::string& text, const std::string& part) {
    return part.empty() || AsciiLower(text).find(AsciiLower(part)) != std::string::npos;
}

// -k given several times picks what any of them picks; none given picks every name.
bool Picked(const std::string& name, const std::vector<std::string>& picks) {
    for (const std::string& pick : picks) {
        if (Contains(name, pick)) return true;
    }
    return picks.empty();
}

// A folder by what it is rather than by the way to it: its volume's serial
// number and its file index; its full path where the folder cannot be opened for it.
typedef std::pair<uint64_t, std::string> FolderIdentity;

FolderIdentity IdentityOf(const std::string& folder) {
    const DWORD anyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(Widen(folder).c_str(), 0, anyShare, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!known) return {0, AsciiLower(FullPath(folder))};
    uint64_t index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return {index, std::to_string(info.dwVolumeSerialNumber)};
}

struct Found {
    std::string name;        // under the folder given, '/' separated; a folder's ends with '/'
    std::string unreadable;  // why the folder could not be read; empty: a scenario
};

struct Walker {
    std::string skip;  // the out folder, full
    std::set<FolderIdentity> searched;
    std::vector<Found>* found;

    // The scenario files under `folder`, named from `under` on ('/' separated, ending with one or empty).
    void Walk(const std::string& folder, const std::string& under) {
        if (!searched.insert(IdentityOf(folder)).second) return;
        std::vector<std::string> files, folders;
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW(Widen(JoinPath(folder, "*")).c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return Unreadable(folder, under, GetLastError());
        do {
            std::string name = Narrow(entry.cFileName);
            if (name.empty() || name[0] == '.') continue;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) folders.push_back(name);
            else if (EndsWithScn(name)) files.push_back(name);
        } while (FindNextFileW(search, &entry));
        DWORD ended = GetLastError();
        FindClose(search);
        if (ended != ERROR_NO_MORE_FILES) return Unreadable(folder, under, ended);
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        for (const std::string& file : files) found->push_back({under + file, ""});
        for (const std::string& sub : folders) {
            std::string path = JoinPath(folder, sub);
            if (!SamePath(path, skip)) Walk(path, under + sub + "/");
        }
    }

    void Unreadable(const std::string& folder, const std::string& under, DWORD error) {
        std::string why = "cannot read the folder " + folder + ": " + SystemText(error) + " (error " +
                          std::to_string(error) + ")";
        found->push_back({under.empty() ? "./" : under, why});
    }
};

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder above, as written: "." for a name alone, the root for a file at the root.
std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Where the suite's runs go unless --out says: panelhost-test beside the
// first folder, or inside the current folder when that is the one searched
// (beside it would be outside the builder's project); written from the
// folder as given.
std::string DefaultOutFolder(const std::vector<std::string>& folders) {
    std::string first = WithoutTrailingSlash(folders.front());
    if (IsFile(first)) first = ParentOf(first);
    std::string base = SamePath(first, ".") ? first : ParentOf(first);
    return base == "." ? "panelhost-test" : JoinPath(base, "panelhost-test");
}

// The part of the out folder a folder's runs go under: none for a single
// folder, else its own name (numbered where two share one), '/' separated.
std::string OutPrefix(const std::vector<std::string>& folders, size_t index) {
    if (folders.size() == 1) return "";
    std::string name = BaseName(WithoutTrailingSlash(FullPath(folders[index])));
    int same = 0;
    for (size_t i = 0; i < index; ++i) same += BaseName(WithoutTrailingSlash(FullPath(folders[i]))) == name ? 1 : 0;
    return same == 0 ? name + "/" : name + "-" + std::to_string(same + 1) + "/";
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
    for (size_t i = 0; i < folders.size(); ++i) {
        std::string given = WithoutTrailingSlash(folders[i]);
        bool single = IsFile(given);
        if (!single && !IsFolder(given)) {
            result.missing.push_back(given);
            continue;
        }
        std::string root = single ? ParentOf(given) : given;
        std::vector<Found> found;
        if (single) found.push_back({BaseName(given), ""});
        else Walker{FullPath(result.outFolder), {}, &found}.Walk(root, "");
        for (const Found& item : found) {
            SuiteScenario scenario;
            scenario.path = JoinPath(root, item.name);
            scenario.folder = root;
            scenario.suiteName = ForwardSlashes(root);
            scenario.name = item.name;
            scenario.unreadable = item.unreadable;
            // What could not be read is said whatever was picked, by every shard: it may hold what -k picks.
            if (!item.unreadable.empty()) {
                result.scenarios.push_back(scenario);
                continue;
            }
            // Another shard's scenario is that shard's to fly or to name as left out.
            bool ours = ShardOf(scenario.name, options.shards) == options.shard;
            bool namedByPick = !options.picks.empty() && Picked(item.name, options.picks);
            bool hidden = BaseName(item.name)[0] == '_' && !single && !namedByPick;
            if (hidden) {
                if (ours) result.leftOut.push_back(scenario.name);
                continue;
            }
            if (!Picked(scenario.name, options.picks)) continue;
            if (!ours) {
                ++result.inOtherShards;
                continue;
            }
            std::string stem = item.name.substr(0, item.name.size() - 4);
            scenario.outFolder = JoinPath(result.outFolder, OutPrefix(folders, i) + stem);
            scenario.baseline = JoinPath(root, stem + ".baseline");
            result.scenarios.push_back(scenario);
        }
    }
    return result;
}

}  // namespace panelhost
