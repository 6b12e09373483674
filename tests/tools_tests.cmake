# Tests of the panelhost program's tools against the real module.
kx4_test(config_check_test SOURCES config_check_test.cpp LIBS panelhost_cli)
add_dependencies(config_check_test kx4_sound)

# Scenarios: reading, expectations, reload, against the real module.
kx4_test(scenario_test SOURCES scenario_test.cpp LIBS panelhost_cli)
add_dependencies(scenario_test kx4_sound)

# run.json against run.schema.json, the report page's contract: a real run holds to it, a field dropped or mistyped does not.
kx4_test(run_json_schema_test SOURCES run_json_schema_test.cpp LIBS panelhost_cli)
target_compile_definitions(run_json_schema_test PRIVATE KX4_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(run_json_schema_test kx4_sound)

# The render of what the module plays: formats, DirectSound's laws, the one-shot's clock, losses.
kx4_test(sound_render_test SOURCES sound_render_test.cpp)
add_dependencies(sound_render_test kx4_sound)

# panelhost's rendered DirectSound against Wine's own, call by call.
kx4_test(directsound_rules_test SOURCES directsound_rules_test.cpp)

# panelhost check without any audio device: the same findings, the device part not tried.
add_test(NAME check_without_device_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_without_device_test.sh ${CMAKE_BINARY_DIR}/bin/panelhost.exe
          ${CMAKE_BINARY_DIR}/bin/kx4_sound.gau ${KX4_TEST_SUPPORT}/check_fixture)

# The example flight without any sound device, and the same render from both widths.
add_test(NAME example_flight_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/example_flight_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/..)

# The report page of a run in a real browser (./run test installs Chromium and playwright-core).
add_test(NAME report_browser_test
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/report_browser_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(report_browser_test PROPERTIES SKIP_RETURN_CODE 77)

# ./run dist's folder (needs both widths built: ./run builds them before testing).
add_test(NAME dist_test COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dist_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/..)

# The panelhost program with a scenario: a host version runs in its sibling
# program; a broken scenario is refused with its file, line and reason.
add_test(NAME scenario_host_version_test
  COMMAND panelhost run --quiet --scenario ${KX4_TEST_SUPPORT}/scenarios/host_version.scn)
add_test(NAME scenario_refused_test
  COMMAND panelhost run --scenario ${KX4_TEST_SUPPORT}/scenarios/broken.scn)
set_tests_properties(scenario_refused_test PROPERTIES
  PASS_REGULAR_EXPRESSION "broken.scn:3: expected a time not before the previous step's \\(0.5s is earlier\\)")
