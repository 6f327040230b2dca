# The installed tree. Programs, libraries, driver images, the help file and the profiles are
# looked for in the directory of the running executable, so they are installed together into
# one directory, KELVO_INSTALL_DIR below the prefix; the commands are reachable from bin/
# through relative symbolic links (the programs resolve their real place through
# /proc/self/exe). The installed programs find their libraries beside themselves.
set(KELVO_INSTALL_DIR "lib/kelvo" CACHE STRING
    "Directory below the install prefix that holds the programs and everything they load")
if(IS_ABSOLUTE "${KELVO_INSTALL_DIR}")
  message(FATAL_ERROR "KELVO_INSTALL_DIR must be relative to the install prefix")
endif()
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# Installs the program or library `target` into KELVO_INSTALL_DIR. It is linked with its
# installed run path in the build tree too, where it sits in bin/ beside the others just as
# installed: a build run path that the install rewrites would be padded with empty entries to
# the length of "$ORIGIN", and the loader reads each empty entry as the current directory.
function(kelvo_install_beside target)
  install(TARGETS ${target} RUNTIME DESTINATION ${KELVO_INSTALL_DIR} LIBRARY DESTINATION ${KELVO_INSTALL_DIR})
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# Installs the program `target` into KELVO_INSTALL_DIR and links bin/<its file name> to it.
function(kelvo_install_command target)
  kelvo_install_beside(${target})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  file(RELATIVE_PATH link_target "/prefix/bin" "/prefix/${KELVO_INSTALL_DIR}/${name}")
  install(CODE "
    set(kelvo_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${kelvo_bin}\")
    message(STATUS \"Installing: \${kelvo_bin}/${name} -> ${link_target}\")
    file(CREATE_LINK \"${link_target}\" \"\${kelvo_bin}/${name}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/${name}\")
  ")
endfunction()
