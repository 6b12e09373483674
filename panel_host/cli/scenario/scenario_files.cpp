// Finding a scenario's module, its configuration and the files a reload watches.
#include "scenario_files.h"

#include <windows.h>

#include "../host_relaunch.h"  // ProgramHome
#include "../module_config.h"  // ConfigFiles, ConfigPathFromParameters
#include "../whole_files.h"  // FileThere

namespace panelhost {

namespace {


}  // namespace

std::string ResolveModulePath(const std::string& module, const Scenario& scenario) {
    if (module.empty()) return "";
    bool absolute = module.find(':') != std::string::npos || module[0] == '\\' || module[0] == '/';
    if (absolute) return module;
    for (const std::string& folder : {scenario.folder, ProgramHome()}) {
        if (!folder.empty() && FileThere(folder + module)) return folder + module;
    }
    return module;
}

std::string ScenarioIni(const Scenario& scenario, const std::string& modulePath) {
    if (!scenario.iniFile.empty()) return scenario.iniFile;
    if (!scenario.hasParams || scenario.params.empty()) return "";
    return ConfigPathFromParameters(scenario.params, modulePath);
}

std::vector<std::string> WatchedFiles(const Scenario& scenario, const std::string& modulePath) {
    std::string ini = ScenarioIni(scenario, modulePath);
    return ini.empty() ? std::vector<std::string>() : ConfigFiles(ini);
}

}  // namespace panelhost
