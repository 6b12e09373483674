# Reliability tests, in the build of the module they try: fuzzed WAV files,
# DirectSound failing under load, long lifecycles and hostile SimConnect
# messages. The fuzz tests run under Wine's heap checks. ./run soak runs the
# same programs at length (KX4_FUZZ_CASES, KX4_LOAD_FRAMES,
# KX4_LIFECYCLE_CYCLES).
if(NOT KX4_32BIT)
  foreach(name systems_lifecycle_test systems_hostile_messages_test)
    kx4_test(${name} SOURCES ${name}.cpp)
    add_dependencies(${name} Tarnwing SimConnect)
  endforeach()
endif()

# The sound module's, in both builds.

foreach(name wav_reader_fuzz_test wav_load_fuzz_test)
  set(libs)
  if(name STREQUAL "wav_reader_fuzz_test")
    set(libs kx4_sound_parts)
  endif()
  kx4_test(${name} SOURCES ${name}.cpp LIBS ${libs})
  add_dependencies(${name} kx4_sound)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "WINEDEBUG=warn+heap"
    FAIL_REGULAR_EXPRESSION "(err|warn):heap")
endforeach()

# Formats no DirectSound plays, refused before any buffer is created.
kx4_test(playable_format_test SOURCES playable_format_test.cpp LIBS kx4_sound_parts)
add_dependencies(playable_format_test kx4_audio_data)

# DirectSound failing at random under a 100-sound panel, then recovering.
kx4_test(dsound_load_faults_test SOURCES dsound_load_faults_test.cpp)
add_dependencies(dsound_load_faults_test kx4_sound)

# Stop/start cycles and hostile messages, SimConnect connected.
foreach(name sound_lifecycle_test sound_hostile_messages_test)
  kx4_test(${name} SOURCES ${name}.cpp)
  add_dependencies(${name} kx4_sound SimConnect)
endforeach()
