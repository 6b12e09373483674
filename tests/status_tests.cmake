# Tests of the status variables, the SimConnect binding and its key-event
# stand-in (32-bit). Each program's file version is the host version the
# module sees: 10 binds at the configuration load, 4 a tick later, 9 never.
kx4_test(sim_status_test SOURCES sim_status_test.cpp)
kx4_test(simconnect_link_test SOURCES simconnect_link_test.cpp)
kx4_test(late_binding_test SOURCES late_binding_test.cpp VERSION 4 5 12 30293)
kx4_test(legacy_host_test SOURCES legacy_host_test.cpp VERSION 9 1 0 30612)
kx4_test(mute_hold_test SOURCES mute_hold_test.cpp)
foreach(t sim_status_test simconnect_link_test late_binding_test legacy_host_test mute_hold_test)
  add_dependencies(${t} kx4_sound SimConnect)
endforeach()
add_dependencies(legacy_host_test global_data)
