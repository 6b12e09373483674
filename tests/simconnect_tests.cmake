# Tests of the SimConnect stand-in (both architectures).
kx4_test(simconnect_standin_test SOURCES simconnect_standin_test.cpp)
add_dependencies(simconnect_standin_test SimConnect)
