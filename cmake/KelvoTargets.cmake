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
