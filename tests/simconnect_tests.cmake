# Tests of the SimConnect stand-in (both architectures).
kx4_test(simconnect_standin_test SOURCES simconnect_standin_test.cpp)
add_dependencies(simconnect_standin_test SimConnect)

# The stand-in served as the 32-bit module's side-by-side assembly.
if(KX4_32BIT)
  kx4_test(standin_assembly_test SOURCES standin_assembly_test.cpp)
  add_dependencies(standin_assembly_test kx4_sound SimConnect)
endif()
