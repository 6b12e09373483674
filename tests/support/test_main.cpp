// Test programs' entry point: the host's main window exists before any test,
// as the simulator's does.
#include <gtest/gtest.h>

#include "panel_host.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    panelhost::EnsureMainWindow();
    return RUN_ALL_TESTS();
}
