# Warnings are errors on every target of ours.
function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# The system's own targets keep their texts as Windows-1252 bytes.
function(kelvo_system_target target)
  kelvo_warnings(${target})
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1252)
endfunction()

# Lets `target` (and, PUBLIC or INTERFACE, whatever links it) include the headers of `dir` as
# "<prefix>/header.h" without seeing the folders beside `dir`: the include directory is a
# folder of the build tree that holds one link, <prefix> -> dir.
function(kelvo_header_prefix target scope prefix dir)
  set(view ${CMAKE_BINARY_DIR}/header-prefixes/${prefix})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${dir} ${view}/${prefix} SYMBOLIC)
  target_include_directories(${target} ${scope} ${view})
endfunction()

# Lets `target` include "<prefix>/<room>/header.h" for its own room of `root` and the rooms it
# names, and no other folder of `root`: the include directory is a folder of the build tree
# holding one link per room seen.
function(kelvo_room_view target prefix root room)
  set(view ${CMAKE_BINARY_DIR}/header-prefixes/${prefix}-${room})
  file(MAKE_DIRECTORY ${view}/${prefix})
  # The links a configure with other rooms made go first (unlinked, never followed).
  file(GLOB stale LIST_DIRECTORIES true ${view}/${prefix}/*)
  if(stale)
    file(REMOVE ${stale})
  endif()
  foreach(seen IN ITEMS ${room} ${ARGN})
    file(CREATE_LINK ${root}/${seen} ${view}/${prefix}/${seen} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
endfunction()

# Lets `target` (and, PUBLIC or INTERFACE, whatever links it) include the one header `file` as
# "<prefix>/<its name>", seeing nothing beside it: the include directory is a folder of the
# build tree that holds one link to that file.
function(kelvo_header_file target scope prefix file)
  get_filename_component(name ${file} NAME)
  set(view ${CMAKE_BINARY_DIR}/header-files/${target})
  file(MAKE_DIRECTORY ${view}/${prefix})
  file(CREATE_LINK ${file} ${view}/${prefix}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${view})
endfunction()
