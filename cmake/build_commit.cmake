# The commit a build is made from, for `panelhost --version`: git describe
# of the source at configure time (a short hash, "-dirty" when files were
# changed when it was configured), or empty when the source is no git
# checkout of its own. A commit or a checkout configures the build again.
#   include(): kx4_build_commit(VARIABLE [SOURCE])
#   cmake -DSOURCE=FOLDER -P build_commit.cmake: prints "commit: " and what a build of FOLDER would carry
function(kx4_build_commit variable)
  set(source ${CMAKE_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(source ${ARGV1})
  endif()
  set(words "")
  find_program(KX4_GIT git)
  if(KX4_GIT)
    execute_process(COMMAND ${KX4_GIT} -C ${source} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE not_git ERROR_QUIET)
    # Only the source's own checkout, not one that happens to hold its folder.
    if(NOT not_git)
      get_filename_component(top ${top} REALPATH)
      get_filename_component(own ${source} REALPATH)
      if(NOT top STREQUAL own)
        set(not_git 1)
      endif()
    endif()
    if(NOT not_git)
      execute_process(COMMAND ${KX4_GIT} -C ${source} describe --always --dirty --abbrev=7
                      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(described)
        set(words "${described}")
      endif()
      if(NOT CMAKE_SCRIPT_MODE_FILE)
        foreach(file HEAD logs/HEAD)
          execute_process(COMMAND ${KX4_GIT} -C ${source} rev-parse --path-format=absolute --git-path ${file}
                          OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
          if(path AND EXISTS ${path})
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
          endif()
        endforeach()
      endif()
    endif()
  endif()
  set(${variable} "${words}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND SOURCE)
  kx4_build_commit(words ${SOURCE})
  message("commit: ${words}")
endif()
