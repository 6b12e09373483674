# Host programs with a chosen file version: the sound module reads the
# version of the program that loaded it, so a test or a tryout picks the
# simulator version the module sees by picking the program.
set(KX4_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/host_version.rc.in)

# kx4_host_version(TARGET a b c d): gives TARGET a version block a.b.c.d.
function(kx4_host_version target a b c d)
  set(KX4_V1 ${a})
  set(KX4_V2 ${b})
  set(KX4_V3 ${c})
  set(KX4_V4 ${d})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${KX4_VERSION_RC_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
