# Warnings are errors on every target of ours.
function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# The system's own targets keep their texts as Windows-1252 bytes.
function(kelvo_system_target target)
  kelvo_warnings(${target})
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1252)
endfunction()
