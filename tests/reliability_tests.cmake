# Reliability tests of the sound module (32-bit): mutated WAV files through
# the reader and through a sound's first load in the real module. Each runs
# under Wine's heap checks; ./run soak runs the same programs at length.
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
