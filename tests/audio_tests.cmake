# Tests of the sound module's audio layer: WAV reader, devices, sound buffers,
# error reports and what the buffers play into the captured output.

# WAV files in the formats sound designers use, made by sox at build time.
find_program(KX4_SOX sox REQUIRED)
set(KX4_AUDIO_DATA ${CMAKE_BINARY_DIR}/bin/audio_data)
set(KX4_AUDIO_DATA_FILES)
function(kx4_sox_wav name)
  set(out ${KX4_AUDIO_DATA}/${name}.wav)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KX4_AUDIO_DATA}
    COMMAND ${KX4_SOX} -n -r 22050 ${ARGN} ${out} synth 0.5 sine 440
    VERBATIM)
  set(KX4_AUDIO_DATA_FILES ${KX4_AUDIO_DATA_FILES} ${out} PARENT_SCOPE)
endfunction()
kx4_sox_wav(pcm8 -c 1 -b 8 -e unsigned-integer)
kx4_sox_wav(pcm16 -c 2 -b 16 -e signed-integer)
kx4_sox_wav(pcm24 -c 1 -b 24 -e signed-integer -t wavpcm)
kx4_sox_wav(float32 -c 1 -b 32 -e floating-point)
kx4_sox_wav(ima_adpcm -c 1 -e ima-adpcm)
kx4_sox_wav(mulaw -c 1 -e mu-law)
kx4_sox_wav(extensible24 -c 1 -b 24 -e signed-integer)
kx4_sox_wav(extensible_quad -c 4 -b 16 -e signed-integer)
add_custom_target(kx4_audio_data DEPENDS ${KX4_AUDIO_DATA_FILES})

kx4_test(wave_reader_test SOURCES wave_reader_test.cpp LIBS kx4_sound_parts)
add_dependencies(wave_reader_test kx4_audio_data)

kx4_test(sound_devices_test SOURCES sound_devices_test.cpp LIBS kx4_sound_parts)
add_dependencies(sound_devices_test kx4_sound)
kx4_test(sound_buffer_test SOURCES sound_buffer_test.cpp LIBS kx4_sound_parts)
add_dependencies(sound_buffer_test kx4_audio_data)
kx4_test(error_reports_test SOURCES error_reports_test.cpp LIBS kx4_sound_parts)
kx4_test(sound_playback_test SOURCES sound_playback_test.cpp LIBS kx4_sound_parts)

# "fmt " chunks as other tools write them, loaded and played by the real module.
kx4_test(format_chunk_playback_test SOURCES format_chunk_playback_test.cpp)
add_dependencies(format_chunk_playback_test kx4_sound)
