// Finding a scenario's configuration and the files a reload watches.
#include "scenario_files.h"

#include <windows.h>

#include <ctype.h>   // isalpha
#include <string.h>  // _stricmp

#include "../module_config.h"  // ConfigFiles, ConfigPathFromParameters, ModuleTakesAsIs
#include "../module_file.h"    // PathRefusal
#include "../text_encoding.h"  // Widen, Narrow

namespace panelhost {

namespace {

// Wine's own conversion of a Unix path to the Windows path it shows it at
// (Z: is the Unix root unless the prefix says otherwise); null outside Wine.
typedef WCHAR*(__cdecl* UnixToWindows)(const char* unixPath);

UnixToWindows WineUnixToWindows() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<UnixToWindows>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
}

// A Unix path as Wine's Windows path for it (in UTF-8, as panelhost keeps
// every path; the module is given it in its code page as the run starts);
// false, and why, when Wine shows it on no drive.
bool FromUnix(UnixToWindows toWindows, const std::string& written, std::string* path, std::string* why) {
    WCHAR* converted = toWindows(written.c_str());
    if (converted == nullptr) {
        *why = "Wine gives it no Windows path";
        return false;
    }
    std::wstring wide = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    if (wide.compare(0, 4, L"\\\\?\\") == 0) {
        *why = "no drive of Wine's holds it (the prefix's dosdevices name the drives; Z: is usually /)";
        return false;
    }
    *path = Narrow(wide);
    return true;
}

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the written path stands, before it is made full.
bool Placed(const std::string& written, const std::string& folder, std::string* placed, std::string* why) {
    UnixToWindows toWindows = WineUnixToWindows();
    if (toWindows != nullptr && written[0] == '/') return FromUnix(toWindows, written, placed, why);
    bool rooted = IsSeparator(written[0]) && !(written.size() > 1 && IsSeparator(written[1]));
    if (HasDrive(written) || (IsSeparator(written[0]) && !rooted)) *placed = written;
    else if (rooted) *placed = (HasDrive(folder) ? folder.substr(0, 2) : "") + written;
    else *placed = folder + written;
    return true;
}

}  // namespace

bool IniSettingPath(const std::string& written, const std::string& folder, const std::string& modulePath,
                    std::string* path, std::string* why) {
    std::string placed;
    if (written.empty() || !Placed(written, folder, &placed, why)) return false;
    std::string full = FullPathOf(placed);  // . and .. gone, every separator a backslash
    // Outside the code page and with no short name, the module can be given no form of it.
    *why = PathRefusal(full);
    if (!why->empty()) return false;
    std::string lookedFor;
    if (ModuleTakesAsIs(full, modulePath, &lookedFor)) {
        *path = full;
        return true;
    }
    if (lookedFor.empty()) {
        *why = full + " is longer than the " + std::to_string(ModuleConfigRules().pathCharacters) +
               " characters the module takes";
    } else {
        *why = "given " + full + ", the module would look for " + lookedFor +
               " (it takes a text that begins with \\ as under its own folder); give the file a path with a "
               "drive letter (map the network share to one)";
    }
    return false;
}

std::string ScenarioIni(const Scenario& scenario, const std::string& modulePath) {
    if (!scenario.iniFile.empty()) return scenario.iniFile;
    if (!scenario.hasParams || scenario.params.empty()) return "";
    return ConfigPathFromParameters(scenario.params, modulePath);
}

bool NamesIniFile(const std::string& parameters) {
    size_t end = parameters.find_last_not_of(" \t");
    return end != std::string::npos && end >= 3 && _stricmp(parameters.substr(end - 3, 4).c_str(), ".ini") == 0;
}

std::string MissingConfig(const Scenario& scenario, const std::string& modulePath) {
    if (!scenario.hasParams || (scenario.iniFile.empty() && !NamesIniFile(scenario.params))) return "";
    std::string ini = ScenarioIni(scenario, modulePath);
    DWORD attributes = GetFileAttributesW(Widen(ini).c_str());
    bool isFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (ini.empty() || isFile) return "";
    // The command line's parameter text stands in for the scenario's setting: it has no line.
    std::string setting = scenario.paramsLine > 0
                              ? scenario.file + ":" + std::to_string(scenario.paramsLine) + ": " + scenario.paramsSetting
                              : "--params " + scenario.params;
    std::string what = attributes == INVALID_FILE_ATTRIBUTES ? "no such file" : "a folder, not a file";
    return setting + ": " + what + ": the module would look for " + ini +
           " and, not finding it, fly its default configuration";
}

std::vector<std::string> WatchedFiles(const Scenario& scenario, const std::string& modulePath) {
    std::string ini = ScenarioIni(scenario, modulePath);
    return ini.empty() ? std::vector<std::string>() : ConfigFiles(ini);
}

}  // namespace panelhost
