// Finding a scenario's configuration and the files a reload watches.
#include "scenario_files.h"

#include <windows.h>

#include "../module_config.h"  // ConfigFiles, ConfigPathFromParameters

namespace panelhost {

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
