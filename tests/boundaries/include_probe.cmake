# Compiles PROBE (syntax only, nothing written) as a source of the target whose flags are given,
# once per header: the platform's public headers must compile, its private headers must not be
# found.
include(${CMAKE_CURRENT_LIST_DIR}/probe_compile.cmake)

# What the system's programs and libraries include.
foreach(header platform/thread.h platform/sim/machine.h platform/ui/dialog.h)
  compile(${header} result out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the public header ${header} does not compile here:\n${out}")
  endif()
endforeach()

# The private headers of the simulator, the host services and the dialog framework, as the
# project root, the platform's folder and the layers' own folders would spell them.
foreach(header platform/sim/state/hardware_state.h sim/state/hardware_state.h hardware_state.h
               platform/posix/atomic_file.h posix/atomic_file.h
               platform/ui/ui_protocol.h ui/ui_protocol.h)
  compile(${header} result out)
  if(result EQUAL 0)
    message(FATAL_ERROR "the private header ${header} can be included")
  endif()
  get_filename_component(name ${header} NAME)
  if(NOT out MATCHES "${name}(: No such file or directory|' file not found)")
    message(FATAL_ERROR "${header} failed to compile, but not for want of the file:\n${out}")
  endif()
endforeach()
message(STATUS "include directories: ${INCLUDES}")
