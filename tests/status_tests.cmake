# Tests of the status variables, the SimConnect binding and its key-event
# stand-in. Each program's file version is the host version the module sees:
# 10 binds at the configuration load, 4, 5 and 6 a tick later, 9 never.
kx4_test(sim_status_test SOURCES sim_status_test.cpp)
kx4_test(simconnect_link_test SOURCES simconnect_link_test.cpp)
kx4_test(mute_hold_test SOURCES mute_hold_test.cpp)
set(KX4_STATUS_TESTS sim_status_test simconnect_link_test mute_hold_test)

# Hosts whose major version the configuration load does not bind SimConnect for.
foreach(host "late_binding_test 4 5 12 30293" "late_binding_v5_test 5 3 17 28160" "late_binding_v6_test 6 0 34 31011")
  separate_arguments(parts UNIX_COMMAND "${host}")
  list(GET parts 0 name)
  list(GET parts 1 major)
  list(SUBLIST parts 1 4 version)
  kx4_test(${name} SOURCES late_binding_test.cpp VERSION ${version})
  target_compile_definitions(${name} PRIVATE HOST_MAJOR=${major})
  list(APPEND KX4_STATUS_TESTS ${name})
endforeach()

# Where SimConnect comes from is the one thing that differs by width: the
# 32-bit module's manifest names the side-by-side assembly, the 64-bit module
# looks beside itself and then in the normal search. Simulators of version 9
# (with their GLOBAL.DLL) are 32-bit only.
if(KX4_32BIT)
  kx4_test(simconnect_manifest_test SOURCES simconnect_manifest_test.cpp)
  kx4_test(legacy_host_test SOURCES legacy_host_test.cpp VERSION 9 1 0 30612)
  add_dependencies(legacy_host_test global_data)
  list(APPEND KX4_STATUS_TESTS simconnect_manifest_test legacy_host_test)
else()
  kx4_test(simconnect_folder_test SOURCES simconnect_folder_test.cpp)
  list(APPEND KX4_STATUS_TESTS simconnect_folder_test)
endif()

foreach(t IN LISTS KX4_STATUS_TESTS)
  add_dependencies(${t} kx4_sound SimConnect)
endforeach()
