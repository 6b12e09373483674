// Finding a suite's scenarios: every *.scn under the folders given (a file
// given is taken as it is), each with its name, its folder's testsuite, the
// folder its run leaves its files in and its baseline's place; and every
// folder that could not be read, said where a scenario would be. State: none.
#pragma once

#include <string>
#include <vector>

#include "suite_records.h"

namespace panelhost {

struct SuiteFound {
    std::vector<SuiteScenario> scenarios;  // picked, by folder then name; unreadable folders among them
    std::vector<std::string> leftOut;      // names left out of the default run
    std::vector<std::string> missing;      // folders given that are not there
    std::string outFolder;                 // the suite's --out, as resolved
    size_t inOtherShards = 0;              // picked, but another shard's to fly
};

// A scenario whose file name begins with '_' (one kept to show a failure, a
// long soak) is left out unless -k names it or its file is given itself.
// With --shard I/N only the scenarios of shard I are taken. Each folder is
// searched once however many links lead to it (a link back up the tree
// would lead on for ever).
SuiteFound FindSuiteScenarios(const SuiteOptions& options);

// The shard (1 to N) of a scenario named by its path under the folder
// searched, '/' separated (SuiteScenario::name): a hash of the name, so that
// a scenario added or removed moves no other to another shard.
int ShardOf(const std::string& name, int shards);

// a\b/c -> a/b/c: how names and suites are shown, on every host alike.
std::string ForwardSlashes(std::string path);

}  // namespace panelhost
