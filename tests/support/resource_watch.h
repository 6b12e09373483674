// Open handles and committed memory of the test process, taken after a
// warm-up and again after a long run, for tests that must leave both flat.
#pragma once

#include <stdio.h>

#include <string>

#include "gauge_host/panel_host.h"

struct ResourceWatch {
    size_t handles = 0;
    size_t pagefileBytes = 0;

    static ResourceWatch Now() { return {panelhost::OpenHandleCount(), panelhost::PagefileBytes()}; }

    // "handles 212 -> 212, PagefileUsage 10.2 MB -> 10.2 MB (+0 bytes a cycle)"
    std::string Since(const ResourceWatch& before, size_t cycles) const {
        char text[160];
        double perCycle = cycles ? (static_cast<double>(pagefileBytes) - before.pagefileBytes) / cycles : 0.0;
        snprintf(text, sizeof(text), "handles %zu -> %zu, PagefileUsage %.1f MB -> %.1f MB (%+.0f bytes a cycle)",
                 before.handles, handles, before.pagefileBytes / 1048576.0, pagefileBytes / 1048576.0, perCycle);
        return text;
    }
};
