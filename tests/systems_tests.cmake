# Tests of the systems module (64-bit).
kx4_module_table_test(systems_module_tables $<TARGET_FILE:Tarnwing> pei-x86-64)

set(KX4_SYSTEMS_MODULE_TESTS systems_gauge_test systems_connection_test systems_update_test
    systems_unbound_test systems_partial_binding_test systems_binding_order_test)
foreach(test IN LISTS KX4_SYSTEMS_MODULE_TESTS)
  kx4_test(${test} SOURCES ${test}.cpp)
  add_dependencies(${test} Tarnwing SimConnect SimConnect_without_data)
endforeach()

kx4_test(systems_parts_test SOURCES systems_parts_test.cpp LIBS kx4_systems_parts)
