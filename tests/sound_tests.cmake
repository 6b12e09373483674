# Tests of the sound module, built and run in both builds.
kx4_module_table_test(sound_module_tables $<TARGET_FILE:kx4_sound> ${KX4_PE_MACHINE})

kx4_test(sound_spine_test SOURCES sound_spine_test.cpp)
add_dependencies(sound_spine_test kx4_sound)

kx4_test(lvar_slot_test SOURCES lvar_slot_test.cpp LIBS kx4_sound_parts)

# Each area of the module keeps its tests' build lines in a file of its own.
include(config_tests.cmake OPTIONAL)
include(audio_tests.cmake OPTIONAL)
include(status_tests.cmake OPTIONAL)
include(processing_tests.cmake OPTIONAL)
include(tools_tests.cmake OPTIONAL)
