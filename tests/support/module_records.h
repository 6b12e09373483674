// The records every gauge module of ours exports alike (host_sdk/gauge_module.h
// writes them), as the host reads them: its import table, which the host
// fills at load; its linkage with one gauge; that gauge's header and its
// first element, a static image. A test checks what is its module's own after.
#pragma once

#include <gtest/gtest.h>

#include "gauge_host/panel_host.h"

// What differs between the modules' gauges.
struct GaugeShape {
    const char* name;
    UINT32 sizeXmm;
    UINT32 imageResourceId;  // the first element's
    UINT32 imageDrawFlags;
};

// Call it under ASSERT_NO_FATAL_FAILURE: a record that is not there ends the test.
inline void ExpectModuleRecords(panelhost::GaugeModule& module, const GaugeShape& shape) {
    MODULE_IMPORT* imports = module.Imports();
    EXPECT_EQ(PANELS_FUNCTION_TABLE_ID, imports->panelsEntry.fnId);
    EXPECT_EQ(panelhost::FunctionTable(), imports->panelsEntry.fnPtr) << "the host's table, given at load";
    EXPECT_EQ(0, imports->nullEntry.fnId);
    EXPECT_EQ(nullptr, imports->nullEntry.fnPtr);

    GAUGESLINKAGE* linkage = module.Linkage();
    EXPECT_EQ(0x13, linkage->moduleId);
    EXPECT_NE(nullptr, linkage->moduleInit);
    EXPECT_NE(nullptr, linkage->moduleDeinit);
    EXPECT_EQ(0u, linkage->moduleFlags);
    EXPECT_EQ(0u, linkage->modulePriority);
    EXPECT_EQ(0x900u, linkage->moduleVersion);
    EXPECT_EQ(nullptr, linkage->gaugeHeaders[1]) << "one gauge";

    GAUGEHDR* gauge = module.Gauge();
    ASSERT_NE(nullptr, gauge);
    EXPECT_EQ(800u, gauge->gaugeHeaderVersion);
    EXPECT_STREQ(shape.name, gauge->gaugeName);
    EXPECT_EQ(shape.sizeXmm, gauge->sizeXmm);
    EXPECT_NE(nullptr, gauge->gaugeCallback);
    EXPECT_EQ(nullptr, gauge->parameters);

    PELEMENT_HEADER image = *gauge->elementsList;
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(ELEMENT_TYPE_STATIC_IMAGE, image->elementType);
    EXPECT_EQ(shape.imageResourceId, image->resourceId);
    EXPECT_EQ(shape.imageDrawFlags, image->drawFlags);
    EXPECT_EQ(gauge, image->gaugeHeader);
}
