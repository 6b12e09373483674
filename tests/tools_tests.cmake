# Tests of the panelhost program's tools against the real module.
kx4_test(config_check_test SOURCES config_check_test.cpp LIBS panelhost_cli)
add_dependencies(config_check_test kx4_sound)
