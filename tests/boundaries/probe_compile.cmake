# Included by the probes: the compiler's arguments of the target whose flags are given (lists
# come joined with "|"), and compile(HEADER result out), which compiles PROBE (syntax only,
# nothing written) with PROBE_HEADER set to HEADER.
foreach(list INCLUDES OPTIONS DEFINITIONS)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
separate_arguments(FLAGS UNIX_COMMAND "${FLAGS}")

set(args ${FLAGS} ${STANDARD} ${OPTIONS} -fsyntax-only)
foreach(dir IN LISTS INCLUDES)
  list(APPEND args -I${dir})
endforeach()
foreach(definition IN LISTS DEFINITIONS)
  list(APPEND args -D${definition})
endforeach()

function(compile header result_var output_var)
  execute_process(COMMAND ${COMPILER} ${args} "-DPROBE_HEADER=\"${header}\"" ${PROBE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()
