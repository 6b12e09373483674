# Tests of the per-tick sound processing through the real module: the
# commands of the control variables, failures, continuous variables, the
# global commands, and what comes out of the captured output.
foreach(name sound_commands_test sound_failures_test sound_continuous_test sound_global_test sound_heard_test)
  kx4_test(${name} SOURCES ${name}.cpp)
  add_dependencies(${name} kx4_sound)
endforeach()
