# Tests of the host information and the sound configuration file.

# The module reads the version of the program that loaded it: the same test
# runs in host programs of several versions, each told what to expect.
foreach(variant "v10;10;0;5;0;5" "v2;2;5;0;7;7" "unversioned")
  list(GET variant 0 tag)
  set(name host_info_${tag}_test)
  if(tag STREQUAL "unversioned")
    kx4_test(${name} SOURCES host_info_test.cpp NO_VERSION)
    target_compile_definitions(${name} PRIVATE HOST_MAJOR=0 HOST_MINOR=0 HOST_BUILD=0)
  else()
    list(SUBLIST variant 1 4 version)
    list(GET variant 1 major)
    list(GET variant 2 minor)
    list(GET variant 5 build)
    kx4_test(${name} SOURCES host_info_test.cpp VERSION ${version})
    target_compile_definitions(${name} PRIVATE HOST_MAJOR=${major} HOST_MINOR=${minor} HOST_BUILD=${build})
  endif()
  add_dependencies(${name} kx4_sound)
endforeach()
kx4_test(host_texts_test SOURCES host_texts_test.cpp LIBS kx4_sound_parts)

# The configuration file through the real module, and the table it builds.
kx4_test(config_loader_test SOURCES config_loader_test.cpp)
add_dependencies(config_loader_test kx4_sound)
kx4_test(sound_table_test SOURCES sound_table_test.cpp LIBS kx4_sound_parts)

# Sound paths seen from their first use, through the running module.
kx4_test(sound_paths_test SOURCES sound_paths_test.cpp)
add_dependencies(sound_paths_test kx4_sound)

# The module reads its configuration by sections, key by key where the
# sections cannot tell: both ways give the same, for the fixtures and for
# files generated from a seed (./run soak runs many more of them).
# Unversioned: a host of no known version binds no SimConnect as the file
# loads, which would only slow each of the many loads down.
kx4_test(config_read_ways_test SOURCES config_read_ways_test.cpp NO_VERSION)
add_dependencies(config_read_ways_test kx4_sound)
target_compile_definitions(config_read_ways_test PRIVATE KX4_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
foreach(test config_loader_test sound_table_test sound_paths_test)
  add_dependencies(${test} kx4_sound)
endforeach()

# Live reload: edits of the INI and WAV files taken in flight, through the
# running module; its file calls recorded from its imports.
kx4_test(live_reload_test SOURCES live_reload_test.cpp LIBS winmm version)
add_dependencies(live_reload_test kx4_sound)
