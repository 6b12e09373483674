# Header-only libraries from Debian's packages, for panelhost alone (the
# modules use Windows' own DLLs only). The cross compilers search their own
# headers and must not search /usr/include, whose system headers are Linux's:
# each library gets a link in a folder of the build's own that holds such
# links alone, build/<arch>/third_party/include/NAME -> the package's folder.
set(KX4_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)

# kx4_third_party_headers(NAME FOLDER HEADER PACKAGE): links NAME to FOLDER,
# failing the configuration (naming PACKAGE) when FOLDER/HEADER is not there.
function(kx4_third_party_headers name folder header package)
  if(NOT EXISTS ${folder}/${header})
    message(FATAL_ERROR "${folder}/${header} is not there: install Debian's ${package} (./run installs it)")
  endif()
  file(MAKE_DIRECTORY ${KX4_THIRD_PARTY_INCLUDE})
  file(CREATE_LINK ${folder} ${KX4_THIRD_PARTY_INCLUDE}/${name} SYMBOLIC)
endfunction()
