# Tests of the panelhost program's tools against the real module.
kx4_test(config_check_test SOURCES config_check_test.cpp LIBS panelhost_cli)
add_dependencies(config_check_test kx4_sound)

# Scenarios: reading, expectations, reload, against the real module.
kx4_test(scenario_test SOURCES scenario_test.cpp LIBS panelhost_cli)
add_dependencies(scenario_test kx4_sound)
